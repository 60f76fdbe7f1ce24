// Test-only: writes H.265 syntax elements (H.265 7.2, 9.2) to build small parameter sets,
// and turns the RBSP into a NAL unit payload with emulation prevention bytes (H.265 7.4.2).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vt_test {

class BitWriter {
public:
    // u(n), most significant bit first; bits above the 64 of value are 0.
    void U(unsigned n, uint64_t value) {
        for (unsigned i = n; i-- > 0;)
            Bit(i < 64 && ((value >> i) & 1));
    }
    void Flag(bool value) { Bit(value); }
    // ue(v): codeNum = 2^k - 1 + suffix, k leading zeros.
    void Ue(uint64_t codeNum) {
        unsigned k = 0;
        while (k < 63 && (uint64_t(1) << (k + 1)) - 1 <= codeNum)
            ++k;
        UeCode(k, codeNum - ((uint64_t(1) << k) - 1));
    }
    // An Exp-Golomb code with any number of leading zeros and a suffix of that many bits
    // (only the low 64 of them can be non-zero).
    void UeCode(unsigned leadingZeros, uint64_t suffix) {
        for (unsigned i = 0; i < leadingZeros; ++i)
            Bit(false);
        Bit(true);
        for (unsigned i = leadingZeros; i-- > 0;)
            Bit(i < 64 && ((suffix >> i) & 1));
    }
    // se(v), H.265 Table 9-3: k > 0 is 2k - 1, k <= 0 is -2k.
    void Se(int64_t value) { Ue(value > 0 ? uint64_t(2 * value - 1) : uint64_t(-2 * value)); }
    // Bits from a string of '0' and '1'; other characters are ignored.
    void Bits(const std::string& bits) {
        for (char c : bits) {
            if (c == '0' || c == '1')
                Bit(c == '1');
        }
    }

    size_t BitCount() const { return bits_.size(); }

    // The bits padded with zeros to whole bytes, without emulation prevention.
    std::vector<uint8_t> RawBytes() const {
        std::vector<uint8_t> bytes((bits_.size() + 7) / 8, 0);
        for (size_t i = 0; i < bits_.size(); ++i) {
            if (bits_[i])
                bytes[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
        }
        return bytes;
    }

    // rbsp_trailing_bits, then an emulation prevention byte wherever two zero bytes are
    // followed by a byte of 0 to 3 (H.265 7.4.2): the bytes after the NAL unit header.
    std::vector<uint8_t> Payload() const {
        BitWriter rbsp = *this;
        rbsp.Bit(true);
        while (rbsp.bits_.size() % 8)
            rbsp.Bit(false);
        std::vector<uint8_t> out;
        int zeros = 0;
        for (uint8_t b : rbsp.RawBytes()) {
            if (zeros >= 2 && b <= 3) {
                out.push_back(3);
                zeros = 0;
            }
            out.push_back(b);
            zeros = b == 0 ? zeros + 1 : 0;
        }
        return out;
    }

private:
    void Bit(bool b) { bits_.push_back(b); }
    std::vector<bool> bits_;
};

}  // namespace vt_test
