#include "multimedia/dshowflt/h265/transcoder/hvcc_record_builder.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "hevc/config/hvcc_info.h"
#include "hevc/nal/config_record_bytes.h"
#include "hevc/nal/nal_unit_type.h"
#include "hevc/nal/start_code.h"
#include "hevc/nal/tag_search.h"
#include "hevc/scan/mini_parser_h265.h"

using config_record::WriteBe16;
using config_record::WriteBe32;

namespace {

// H.265 7.3.1.2: two header bytes; nal_unit_type is bits 6 to 1 of the first.
constexpr int kNalHeaderSize = 2;
constexpr unsigned kNalUnitTypeMask = 0x3F;
// A unit counts when its header and at least one more byte follow its start code.
constexpr int kMinUnitBytes = 3;
constexpr int kStartCode3Size = 3;

// ISO/IEC 14496-15 8.3.3.1.
constexpr int kNumOfArraysOffset = 22;
constexpr unsigned kMaxNumOfArrays = 0xFF;  // numOfArrays: 8 bits
constexpr unsigned kMaxNumNalus = 0xFFFF;   // numNalus: 16 bits
constexpr int kMaxNalUnitLength = 0xFFFF;   // nalUnitLength: 16 bits
constexpr int kArrayHeaderSize = 3;         // completeness and type, numNalus
constexpr int kNalUnitLengthSize = 2;
constexpr BYTE kArrayCompleteness = 0x80;
constexpr BYTE kConfigurationVersion = 1;
constexpr unsigned kLengthSizeMinusOne = 3;  // 4-byte NAL unit lengths
// The reserved bits set to 1 in front of the small fields.
constexpr unsigned kMinSpatialSegmentationReserved = 0xF000;
constexpr BYTE kParallelismTypeReserved = 0xFC;
constexpr BYTE kChromaFormatReserved = 0xFC;
constexpr BYTE kBitDepthReserved = 0xF8;
// The widths of the SPS values the record carries: larger values would spill into the
// reserved bits (min_spatial_segmentation_idc: 12 bits, chromaFormat: 2,
// bitDepth{Luma,Chroma}Minus8: 3).
constexpr uint32_t kMaxMinSpatialSegmentationIdc = 0x0FFF;
constexpr unsigned kMaxChromaFormat = 3;
constexpr unsigned kMaxBitDepthMinus8 = 7;

unsigned NalUnitType(const BYTE* header) {
    return (header[0] >> 1) & kNalUnitTypeMask;
}

// The end of the unit whose header is at unit: the next start code, less the zero byte
// of a four-byte start code, or the end of the data.
const BYTE* UnitEnd(const BYTE* unit, const BYTE* end) {
    const BYTE* const payload = unit + kNalHeaderSize;
    const BYTE* const next = FindNaluStartCode(payload, static_cast<int32_t>(end - payload));
    if (!next)
        return end;
    const BYTE* unitEnd = next - kStartCode3Size;
    if (unitEnd > payload && unitEnd[-1] == 0)
        --unitEnd;
    return unitEnd;
}

// The profile's 48 constraint indicator bits in record order: the four source and
// constraint flags, then the 44 bits behind them.
uint64_t ConstraintIndicatorFlags(const H265ProfileFlags& flags) {
    const uint32_t c = flags.constraint_flags;
    uint64_t bits = 0;
    bits |= uint64_t((c & kH265ProgressiveSourceFlag) != 0) << 47;
    bits |= uint64_t((c & kH265InterlacedSourceFlag) != 0) << 46;
    bits |= uint64_t((c & kH265NonPackedConstraintFlag) != 0) << 45;
    bits |= uint64_t((c & kH265FrameOnlyConstraintFlag) != 0) << 44;
    bits |= flags.constraint_and_inbld_44bits & ((uint64_t(1) << kH265ProfileConstraint44Bits) - 1);
    return bits;
}

void WriteBe48(BYTE* p, uint64_t v) {
    for (int i = 0; i < 6; ++i)
        p[i] = static_cast<BYTE>(v >> (8 * (5 - i)));
}

// Bytes 0 to 22 of the record, numOfArrays 0 (ISO/IEC 14496-15 8.3.3.1).
HRESULT WriteFixedPart(const H265VpsRecord& vps, const H265SpsRecord& sps,
                       BYTE (&r)[kHvcCFixedPartSize]) {
    const H265ProfileTierLevel& ptl = vps.profile_tier_level;
    const uint32_t minSpatialSegmentationIdc =
        (sps.vui_parameters_present_flag && sps.vui.bitstream_restriction_flag)
            ? sps.vui.min_spatial_segmentation_idc
            : 0;
    if (minSpatialSegmentationIdc > kMaxMinSpatialSegmentationIdc ||
        sps.chroma_format_idc > kMaxChromaFormat ||
        sps.bit_depth_luma_minus8 > kMaxBitDepthMinus8 ||
        sps.bit_depth_chroma_minus8 > kMaxBitDepthMinus8)
        return E_INVALIDARG;

    r[0] = kConfigurationVersion;
    r[1] = static_cast<BYTE>((ptl.general_profile_space << 6) | (ptl.general_tier_flag << 5) |
                             ptl.general_profile_idc);
    WriteBe32(r + 2, ptl.general_profile_flags.profile_compatibility_flags);
    WriteBe48(r + 6, ConstraintIndicatorFlags(ptl.general_profile_flags));
    r[12] = ptl.general_level_idc;
    WriteBe16(r + 13,
              static_cast<uint16_t>(kMinSpatialSegmentationReserved | minSpatialSegmentationIdc));
    r[15] = kParallelismTypeReserved;  // parallelismType 0: unknown
    r[16] = static_cast<BYTE>(kChromaFormatReserved | sps.chroma_format_idc);
    r[17] = static_cast<BYTE>(kBitDepthReserved | sps.bit_depth_luma_minus8);
    r[18] = static_cast<BYTE>(kBitDepthReserved | sps.bit_depth_chroma_minus8);
    WriteBe16(r + 19, 0);  // avgFrameRate: unspecified
    // constantFrameRate 0, numTemporalLayers 0 (unknown), temporalIdNested,
    // lengthSizeMinusOne.
    r[21] = static_cast<BYTE>(((sps.sps_temporal_id_nesting_flag ? 1u : 0u) << 2) |
                              kLengthSizeMinusOne);
    r[22] = 0;  // numOfArrays
    return S_OK;
}

}  // namespace

const BYTE* FindNalOfType(const BYTE* data, int length, unsigned type) {
    if (!data || length <= 0)
        return nullptr;
    const BYTE* const end = data + length;
    const BYTE* p = data;
    for (;;) {
        const BYTE* const header = FindNaluStartCode(p, static_cast<int32_t>(end - p));
        if (!header || end - header < kMinUnitBytes)
            return nullptr;
        if (NalUnitType(header) == type)
            return header;
        p = header + kNalHeaderSize;
    }
}

HRESULT AppendHvcCArray(CBuffer* out, unsigned type, const BYTE* data, int length, bool hev1Form) {
    if (!out)
        return E_POINTER;
    if (out->m_nSize < kHvcCFixedPartSize)
        return E_INVALIDARG;
    const BYTE* const first = FindNalOfType(data, length, type);
    if (!first)
        return S_OK;
    const BYTE numOfArrays = out->m_pData[kNumOfArraysOffset];
    if (numOfArrays >= kMaxNumOfArrays)
        return E_INVALIDARG;
    const BYTE* const end = data + length;

    // First the array's units are counted and measured against the 16-bit fields, so
    // that one reservation holds the whole array and a refusal adds nothing.
    unsigned numNalus = 0;
    uint64_t arrayBytes = kArrayHeaderSize;
    for (const BYTE* unit = first; unit;) {
        const BYTE* const unitEnd = UnitEnd(unit, end);
        if (unitEnd - unit > kMaxNalUnitLength || numNalus == kMaxNumNalus)
            return E_INVALIDARG;
        ++numNalus;
        arrayBytes += kNalUnitLengthSize + static_cast<uint64_t>(unitEnd - unit);
        unit = FindNalOfType(unitEnd, static_cast<int>(end - unitEnd), type);
    }
    if (arrayBytes > static_cast<uint64_t>(INT_MAX))
        return E_INVALIDARG;
    HRESULT hr = out->ReserveAdditional(static_cast<int>(arrayBytes));
    if (FAILED(hr))
        return hr;

    const bool complete = !hev1Form && (type == H265Nalu::VPS_NUT || type == H265Nalu::SPS_NUT ||
                                        type == H265Nalu::PPS_NUT);
    BYTE arrayHeader[kArrayHeaderSize];
    arrayHeader[0] = static_cast<BYTE>((complete ? kArrayCompleteness : 0) | type);
    WriteBe16(arrayHeader + 1, static_cast<uint16_t>(numNalus));
    out->Append(arrayHeader, kArrayHeaderSize);
    for (const BYTE* unit = first; unit;) {
        const BYTE* const unitEnd = UnitEnd(unit, end);
        const int nalUnitLength = static_cast<int>(unitEnd - unit);
        BYTE lengthField[kNalUnitLengthSize];
        WriteBe16(lengthField, static_cast<uint16_t>(nalUnitLength));
        out->Append(lengthField, kNalUnitLengthSize);
        out->Append(unit, nalUnitLength);
        unit = FindNalOfType(unitEnd, static_cast<int>(end - unitEnd), type);
    }
    out->m_pData[kNumOfArraysOffset] = static_cast<BYTE>(numOfArrays + 1);
    return S_OK;
}

HRESULT BuildHvcCRecord(const BYTE* data, int length, CBuffer* out, H265MediaForm form) {
    if (!data || !out)
        return E_POINTER;
    out->Empty();
    if (!IsRecordForm(form) || length <= 0)
        return E_INVALIDARG;

    // The scanner's records (and their arrays) are released when it goes out of scope.
    CMiniParserH265 scanner;
    StreamInfo info;  // not used
    // Anything but a VPS, an SPS and a PPS all parsed (a refusal, a failed allocation,
    // data that ends first) leaves no record to build.
    if (scanner.ParseParameterSets(&info, data, length) != 0)
        return E_INVALIDARG;

    BYTE fixedPart[kHvcCFixedPartSize];
    HRESULT hr = WriteFixedPart(scanner.m_Vps, scanner.m_Sps, fixedPart);
    if (FAILED(hr))
        return hr;
    hr = out->Assign(fixedPart, kHvcCFixedPartSize);
    const bool hev1Form = IsHev1Form(form);
    for (unsigned type :
         {H265Nalu::VPS_NUT, H265Nalu::SPS_NUT, H265Nalu::PPS_NUT, H265Nalu::PREFIX_SEI_NUT}) {
        if (FAILED(hr))
            break;
        hr = AppendHvcCArray(out, type, data, length, hev1Form);
    }
    if (SUCCEEDED(hr) && IsBoxedForm(form)) {
        // ISO/IEC 14496-12 4.2: the box size counts the 8-byte header.
        hr = out->ReserveAdditional(config_record::kBoxHeaderSize);
        if (SUCCEEDED(hr)) {
            const int recordSize = out->m_nSize;
            std::memmove(out->m_pData + config_record::kBoxHeaderSize, out->m_pData,
                         static_cast<size_t>(recordSize));
            WriteBe32(out->m_pData,
                      static_cast<uint32_t>(recordSize + config_record::kBoxHeaderSize));
            WriteBe32(out->m_pData + 4, kTagHvcC);
            out->m_nSize = recordSize + config_record::kBoxHeaderSize;
        }
    }
    if (FAILED(hr)) {
        out->Empty();
        return hr;
    }
    return S_OK;
}
