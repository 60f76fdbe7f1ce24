/*
 * Classifies H.265 data by picture type while reading no further than the start of a slice header.
 * GetAccessUnitPictureType walks from start code to start code, settles IRAP and VPS units by
 * their type alone and hands a slice to GetSlicePictureType. That function and IsFirstSliceSegment
 * both parse through ParseStart, which needs the scanner's SPS and PPS records to be filled
 * beforehand.
 */
#include "hevc/scan/picture_type_probes.h"

#include "hevc/nal/nal_unit_type.h"
#include "hevc/nal/start_code.h"
#include "hevc/scan/mini_parser_h265.h"
#include "hevc/syntax/h265_slice_header.h"
#include "hevc/syntax/picture_type.h"
#include "hevc/syntax/rbsp_bit_reader.h"

namespace {

constexpr int kNalHeaderSize = 2;
// The two header bytes and enough slice header to hold its first elements.
constexpr int kMinProbedUnit = 5;

// The type is in bits 1 to 6 of the first header byte: 0x40 gives 32, a VPS.
unsigned NalUnitType(const BYTE* nal) {
    return (nal[0] >> 1) & 0x3F;
}

HRESULT ParseStart(const CMiniParserH265* scanner, const BYTE* nal, int len,
                   H265SliceHeaderInfo* info) {
    CRbspBitReader reader(nal + kNalHeaderSize, nal + len);
    return reader.ParseSliceHeaderStart(info, NalUnitType(nal), &scanner->m_Sps, &scanner->m_Pps);
}

}  // namespace

int GetSlicePictureType(const CMiniParserH265* scanner, const BYTE* nal, int len) {
    if (!scanner || !nal || len < kMinProbedUnit)
        return kPictureTypeOther;
    H265SliceHeaderInfo info;
    if (FAILED(ParseStart(scanner, nal, len, &info)))
        return kPictureTypeOther;
    // This test comes before slice_type is used, so a later segment answers B whatever its own
    // type.
    if (!info.first_slice_segment_in_pic_flag)
        return kPictureTypeB;
    return info.GetPictureType();
}

int GetAccessUnitPictureType(const CMiniParserH265* scanner, const BYTE* data, int len) {
    if (!data || len <= 0)
        return kPictureTypeOther;
    const BYTE* const end = data + len;
    const BYTE* p = data;
    while (p < end && *p == 0)
        ++p;
    // For 00 00 01, p stops at the 01 with p - data = 2. The last test guarantees the one byte
    // that NalUnitType reads.
    if (p - data < 2 || p >= end || *p != 1 || end - (p + 1) < 1)
        return kPictureTypeOther;
    const BYTE* nal = p + 1;
    for (;;) {
        const unsigned type = NalUnitType(nal);
        if ((type >= H265Nalu::BLA_W_LP && type <= H265Nalu::RSV_IRAP_VCL23) ||
            type == H265Nalu::VPS_NUT)
            return kPictureTypeI;
        // The length runs to the end of the data, not of the unit, as only the first header
        // elements are read.
        if (type <= H265Nalu::RASL_R)
            return GetSlicePictureType(scanner, nal, static_cast<int>(end - nal));
        const BYTE* next = FindNaluStartCode(nal + 1, static_cast<int32_t>(end - (nal + 1)));
        if (!next)
            return GetSlicePictureType(scanner, nal, static_cast<int>(end - nal));
        nal = next;
    }
}

int IsFirstSliceSegment(const CMiniParserH265* scanner, const BYTE* nal, int len) {
    if (!scanner || !nal || len < kMinProbedUnit)
        return 0;
    H265SliceHeaderInfo info;
    if (FAILED(ParseStart(scanner, nal, len, &info)))
        return kPictureTypeOther;
    return info.first_slice_segment_in_pic_flag;
}
