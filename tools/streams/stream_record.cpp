#include "streams/stream_record.h"

#include "buffers/buffer.h"
#include "hevc/nal/nal_unit_type.h"
#include "hevc/nal/start_code.h"
#include "multimedia/dshowflt/h265/transcoder/hvcc_record_builder.h"

namespace {

const uint8_t kStartCode[4] = {0, 0, 0, 1};

// What a format block would carry: the parameter sets in front of the first picture, each
// behind a four-byte start code. SEI there (picture timing, buffering period) belongs to
// the first picture, not to the stream's description.
bool CollectLeadingParameterSets(const std::vector<uint8_t>& lead, CBuffer* out) {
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

bool BuildStreamRecord(const std::vector<uint8_t>& lead, std::vector<uint8_t>* record,
                       std::string* error) {
    record->clear();
    CBuffer parameterSets;
    if (!CollectLeadingParameterSets(lead, &parameterSets)) {
        *error = "out of memory";
        return false;
    }
    CBuffer built;
    HRESULT hr =
        BuildHvcCRecord(parameterSets.m_pData, parameterSets.m_nSize, &built, kH265FormHev1);
    if (FAILED(hr)) {
        *error = "no VPS, SPS and PPS in front of the first picture";
        return false;
    }
    record->assign(built.m_pData, built.m_pData + built.m_nSize);
    return true;
}
