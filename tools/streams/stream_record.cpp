#include "streams/stream_record.h"

#include <memory>
#include <new>

#include "buffers/buffer.h"
#include "hevc/nal/nal_unit_type.h"
#include "hevc/nal/start_code.h"
#include "hevc/scan/mini_parser_h265.h"
#include "multimedia/dshowflt/h265/transcoder/h265_media_types.h"
#include "multimedia/dshowflt/h265/transcoder/hvcc_record_builder.h"

namespace {

const uint8_t kStartCode[4] = {0, 0, 0, 1};
constexpr unsigned kTranscoderNalLengthSize = 4;

// Bits of the kinds of parameter set seen.
constexpr unsigned kSeenVps = 1;
constexpr unsigned kSeenSps = 2;
constexpr unsigned kSeenPps = 4;
constexpr unsigned kSeenAll = kSeenVps | kSeenSps | kSeenPps;

// What a format block would carry: the parameter sets in front of the first picture, each
// behind a four-byte start code. SEI there (picture timing, buffering period) belongs to
// the first picture, not to the stream's description. *seen collects the kinds found.
bool CollectLeadingParameterSets(const std::vector<uint8_t>& lead, CBuffer* out, unsigned* seen) {
    const BYTE* end = lead.data() + lead.size();
    const BYTE* unit = FindNaluStartCode(lead.data(), (int32_t)lead.size());
    while (unit) {
        const BYTE* next = FindNaluStartCode(unit + 2, (int32_t)(end - unit - 2));
        unsigned type = unit[0] >> 1;  // a unit with the forbidden bit set matches nothing
        if (type <= H265Nalu::RSV_VCL31)
            return true;
        if (!next && lead.size() == kMaxLeadBytes)
            return true;  // cut by the read limit
        const BYTE* unitEnd = next ? next - 3 : end;
        while (unitEnd > unit + 2 && unitEnd[-1] == 0)
            --unitEnd;  // trailing zero bytes
        if (type >= H265Nalu::VPS_NUT && type <= H265Nalu::PPS_NUT) {
            *seen |= 1u << (type - H265Nalu::VPS_NUT);
            if (FAILED(out->Append(kStartCode, sizeof(kStartCode))) ||
                FAILED(out->Append(unit, (int)(unitEnd - unit)))) {
                return false;
            }
        }
        unit = next;
    }
    return true;
}

}  // namespace

bool DescribeStream(const std::vector<uint8_t>& lead, StreamDescription* out, std::string* error) {
    CBuffer parameterSets;
    unsigned seen = 0;
    if (!CollectLeadingParameterSets(lead, &parameterSets, &seen)) {
        *error = "out of memory";
        return false;
    }
    CBuffer built;
    HRESULT hr =
        BuildHvcCRecord(parameterSets.m_pData, parameterSets.m_nSize, &built, kH265FormHev1);
    if (FAILED(hr)) {
        *error = hr == E_OUTOFMEMORY ? "out of memory"
                 : seen == kSeenAll  ? "the parameter sets cannot be read"
                                     : "no VPS, SPS and PPS in front of the first picture";
        return false;
    }
    // The record was built from the same scan, so it gives the stream's size and rate.
    std::unique_ptr<CMiniParserH265> scanner(new (std::nothrow) CMiniParserH265());
    if (!scanner || scanner->ParseParameterSets(&out->info, parameterSets.m_pData,
                                                parameterSets.m_nSize) != 0) {
        *error = "out of memory";
        return false;
    }
    try {
        out->parameterSets.assign(parameterSets.m_pData,
                                  parameterSets.m_pData + parameterSets.m_nSize);
        out->record.assign(built.m_pData, built.m_pData + built.m_nSize);
    } catch (const std::bad_alloc&) {
        *error = "out of memory";
        return false;
    }
    return true;
}

bool ReadRecordParameterSets(const std::vector<uint8_t>& record, std::vector<uint8_t>* sets,
                             std::string* error) {
    CBuffer annexB;
    BYTE nalLengthSize = 0;
    // Without a record the NAL length size is unknown (ISO/IEC 14496-15 8.3.3.1).
    if (record.empty() || record.size() > static_cast<size_t>(INT32_MAX) ||
        FAILED(HvcCToAnnexB(record.data(), static_cast<int>(record.size()), &annexB,
                            &nalLengthSize))) {
        *error = "the hvcC record cannot be read";
        return false;
    }
    if (nalLengthSize != kTranscoderNalLengthSize) {
        *error = "NAL length size " + std::to_string(nalLengthSize) + " (only 4 is supported)";
        return false;
    }
    try {
        sets->assign(annexB.m_pData, annexB.m_pData + annexB.m_nSize);
    } catch (const std::bad_alloc&) {
        *error = "out of memory";
        return false;
    }
    return true;
}
