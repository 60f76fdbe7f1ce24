// Bit reader over the payload of one H.265 NAL unit, and the syntax parsers that use it.
// The reading is defined in rbsp_bit_reader.cpp; the parser methods one syntax structure
// per rbsp_bit_reader_<structure>.cpp (rbsp_bit_reader_vps.cpp holds ParseVps, and so on).
#pragma once

#include <cstdint>

#include "hevc/syntax/h265_parse_result.h"

struct H265ProfileFlags;
struct H265ProfileTierLevel;
struct H265HrdRecord;
struct H265SubLayerHrd;
struct H265ScalingListData;
struct H265VpsRecord;
struct H265SpsRecord;
struct H265PpsRecord;
struct H265ShortTermRps;
struct H265VuiRecord;
struct H265SliceHeaderInfo;

// ReadUe's answer for an Exp-Golomb code with 32 or more leading zero bits. No H.265
// element has one; the value exceeds every count's capacity, so such a count is refused.
constexpr int64_t kH265ExpGolombSaturated = INT64_MAX;

// Reads the RBSP of one NAL unit: emulation prevention bytes (H.265 7.4.2) are skipped and
// bits past the end read as 0. Built on the caller's stack for one parse; owns nothing.
// Not copyable: once the range is used up it reads from a sentinel byte inside itself.
class CRbspBitReader {
public:
    // [begin, end) starts at the first byte after the two-byte NAL unit header.
    CRbspBitReader(const uint8_t* begin, const uint8_t* end);
    CRbspBitReader(const CRbspBitReader&) = delete;
    CRbspBitReader& operator=(const CRbspBitReader&) = delete;

    uint8_t ReadBit() {
        if (bitIndex_ < 0)
            NextByte();
        const uint8_t bit = (*current_ >> bitIndex_) & 1;
        --bitIndex_;
        return bit;
    }
    // The next n bits, most significant first; 0 for n = 0. For n above 32 all n bits are
    // consumed and the last 32 are answered (stream-given widths such as
    // slice_pic_order_cnt_lsb reach 259 bits).
    uint32_t ReadBits(unsigned n) {
        // Shifting in more than 32 bits keeps the last 32. The bits left in the current byte
        // go in at once, so that a field costs a step per byte rather than per bit.
        uint32_t value = 0;
        while (n > 0) {
            if (bitIndex_ < 0)
                NextByte();
            const unsigned left = static_cast<unsigned>(bitIndex_) + 1;
            const unsigned take = n < left ? n : left;
            const unsigned bits = (*current_ >> (left - take)) & ((1u << take) - 1);
            value = static_cast<uint32_t>((uint64_t{value} << take) | bits);
            bitIndex_ -= static_cast<int>(take);
            n -= take;
        }
        return value;
    }
    // One Exp-Golomb code (H.265 9.2): ReadUe the code number for ue(v), ReadSe the se(v)
    // value (H.265 9.2.2). Both kH265ExpGolombSaturated for 32 or more leading zeros.
    int64_t ReadUe();
    int64_t ReadSe();
    // True once the range is used up: every further bit is 0.
    bool IsOnSentinel() const { return current_ == &sentinel_; }

    // Parsers. Each answers 0, kH265ParseRefused for a count beyond its record's table,
    // or E_OUTOFMEMORY (ParseVps, ParsePps) when an array cannot be allocated. Data that
    // ends early is no failure.
    HRESULT ParseProfileTierLevel(H265ProfileTierLevel* ptl, unsigned maxNumSubLayersMinus1);
    HRESULT ParseProfileFlags(H265ProfileFlags* flags);
    // With commonInfPresentFlag 0 the common information is not in the stream: it is
    // taken from inheritedCommonInf (H.265 7.4.3.1: that of the previous hrd_parameters
    // of the VPS), or stays 0 when that is null.
    HRESULT ParseHrdParameters(H265HrdRecord* hrd, bool commonInfPresentFlag,
                               unsigned maxNumSubLayersMinus1,
                               const H265HrdRecord* inheritedCommonInf = nullptr);
    HRESULT ParseSubLayerHrd(H265SubLayerHrd* sub, unsigned cpbCntMinus1,
                             bool subPicHrdParamsPresentFlag);
    HRESULT ParseScalingListData(H265ScalingListData* list);
    HRESULT ParseVps(H265VpsRecord* vps);
    HRESULT ParsePps(H265PpsRecord* pps);
    HRESULT ParseSps(H265SpsRecord* sps);
    // The set at stRpsIdx of sets (the SPS's table); a predicted set reads its reference
    // from the same table.
    HRESULT ParseShortTermRps(H265ShortTermRps* sets, unsigned stRpsIdx, const H265SpsRecord* sps);
    HRESULT ParseH265Vui(H265VuiRecord* vui, const H265SpsRecord* sps);
    // The SPS and PPS are used as passed; slice_pic_parameter_set_id is not matched.
    HRESULT ParseSliceHeaderStart(H265SliceHeaderInfo* info, unsigned nalUnitType,
                                  const H265SpsRecord* sps, const H265PpsRecord* pps);

private:
    void NextByte();

    const uint8_t* current_;
    const uint8_t* end_;
    int bitIndex_;   // 7 down to 0; -1: the next read first moves to the next byte
    int zeroState_;  // 0, 256 or 512: no, one or two zero bytes before the current one
    uint8_t sentinel_;
};
