#include "hevc/syntax/rbsp_bit_reader.h"

namespace {

// Sums of the zero state and the next byte (see NextByte).
constexpr int kOneZeroByte = 256;
constexpr int kTwoZeroBytes = 512;
constexpr int kEmulationPrevention = kTwoZeroBytes + 3;  // 00 00 03

constexpr unsigned kMaxExpGolombLeadingZeros = 31;

}  // namespace

CRbspBitReader::CRbspBitReader(const uint8_t* begin, const uint8_t* end)
    : current_(begin), end_(end), bitIndex_(7), zeroState_(0), sentinel_(0) {
    if (!begin || !end || begin >= end) {
        current_ = &sentinel_;
        return;
    }
    // The byte before the range is the second NAL unit header byte, never 0
    // (nuh_temporal_id_plus1 > 0), so a first byte of 0 starts the zero count: the payload
    // 00 00 03 holds an emulation prevention byte (H.265 7.3.1.1).
    if (*begin == 0)
        zeroState_ = kOneZeroByte;
}

// The zero state counts the zero bytes directly before the current one, so that one
// addition of the next byte tells every case: 0 is a first zero byte, 256 a second,
// 515 a 03 after two zero bytes (dropped, H.265 7.4.2), anything else ends the run.
void CRbspBitReader::NextByte() {
    bitIndex_ = 7;
    if (current_ == &sentinel_)
        return;
    ++current_;
    if (current_ == end_) {
        current_ = &sentinel_;
        zeroState_ = 0;
        return;
    }
    const int sum = zeroState_ + *current_;
    if (sum == 0) {
        zeroState_ = kOneZeroByte;
    } else if (sum == kOneZeroByte) {
        zeroState_ = kTwoZeroBytes;
    } else if (sum == kEmulationPrevention) {
        ++current_;
        if (current_ == end_) {
            current_ = &sentinel_;
            zeroState_ = 0;
        } else {
            zeroState_ = *current_ == 0 ? kOneZeroByte : 0;
        }
    } else {
        zeroState_ = 0;
    }
}

int64_t CRbspBitReader::ReadUe() {
    // H.265 9.2: leadingZeroBits, ended by a 1 bit or by the end of the range.
    // The zero bits left in the current byte are counted at once.
    uint64_t leadingZeroBits = 0;
    for (;;) {
        if (bitIndex_ < 0)
            NextByte();
        if (IsOnSentinel()) {
            --bitIndex_;  // the bit read there ends the count without adding to it
            break;
        }
        const unsigned left = *current_ & ((2u << bitIndex_) - 1);
        if (left != 0) {
            const int one = 31 - __builtin_clz(left);
            leadingZeroBits += static_cast<unsigned>(bitIndex_ - one);
            bitIndex_ = one - 1;
            break;
        }
        leadingZeroBits += static_cast<unsigned>(bitIndex_) + 1;
        bitIndex_ = -1;
    }
    if (leadingZeroBits > kMaxExpGolombLeadingZeros) {
        // Consume the suffix so that the bits after the code stay where they are.
        for (uint64_t i = 0; i < leadingZeroBits && !IsOnSentinel(); ++i)
            ReadBit();
        return kH265ExpGolombSaturated;
    }
    return static_cast<int64_t>(((uint64_t(1) << leadingZeroBits) - 1) +
                                ReadBits(static_cast<unsigned>(leadingZeroBits)));
}

int64_t CRbspBitReader::ReadSe() {
    const int64_t codeNum = ReadUe();
    if (codeNum == kH265ExpGolombSaturated)
        return codeNum;
    // H.265 9.2.2, Table 9-3.
    if (codeNum & 1)
        return static_cast<int64_t>((codeNum + 1) / 2);
    return -static_cast<int64_t>(codeNum / 2);
}
