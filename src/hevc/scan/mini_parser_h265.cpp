#include "hevc/scan/mini_parser_h265.h"

#include "hevc/nal/nal_unit_type.h"
#include "hevc/nal/start_code.h"
#include "hevc/syntax/rbsp_bit_reader.h"

namespace {

// H.265 7.3.1.2: nal_unit_header is two bytes.
constexpr int kNalHeaderSize = 2;
constexpr int kStartCode3Size = 3;
// A start code and a unit of this many bytes or fewer up to the end of the data is not
// parsed: it cannot hold a whole parameter set.
constexpr int kMinParsedUnitSpan = 9;

constexpr unsigned kSeenVps = 1;
constexpr unsigned kSeenSps = 2;
constexpr unsigned kSeenPps = 4;
constexpr unsigned kSeenAll = kSeenVps | kSeenSps | kSeenPps;

}  // namespace

CMiniParserH265::CMiniParserH265() = default;

CMiniParserH265::~CMiniParserH265() {
    ClearPpsRecord(&m_Pps);
    ClearVpsRecord(&m_Vps);
}

int CMiniParserH265::ParseVpsRbsp(const BYTE* data, int len) {
    CRbspBitReader reader(data, data && len > 0 ? data + len : data);
    return reader.ParseVps(&m_Vps);
}

int CMiniParserH265::ParseSpsRbsp(const BYTE* data, int len) {
    CRbspBitReader reader(data, data && len > 0 ? data + len : data);
    return reader.ParseSps(&m_Sps);
}

int CMiniParserH265::ParsePpsRbsp(const BYTE* data, int len) {
    CRbspBitReader reader(data, data && len > 0 ? data + len : data);
    return reader.ParsePps(&m_Pps);
}

int CMiniParserH265::ParseParameterSets(StreamInfo* info, const BYTE* data, int len) {
    if (!data || len <= 0)
        return kScanIncomplete;
    const BYTE* const end = data + len;
    const BYTE* p = data;
    unsigned seen = 0;
    for (;;) {
        const BYTE* header = FindNaluStartCode(p, static_cast<int32_t>(end - p));
        if (!header)
            return kScanIncomplete;
        if (end - (header - kStartCode3Size) < kMinParsedUnitSpan)
            return kScanIncomplete;
        // The forbidden bit is part of the shift: a unit with it set matches no kind.
        const unsigned type = header[0] >> 1;
        const BYTE* const payload = header + kNalHeaderSize;
        if (type == H265Nalu::VPS_NUT || type == H265Nalu::SPS_NUT || type == H265Nalu::PPS_NUT) {
            // The range runs to the position behind the next start code, so that start
            // code lies inside it; a well-formed set ends before it.
            const BYTE* next = FindNaluStartCode(payload, static_cast<int32_t>(end - payload));
            if (!next && type != H265Nalu::PPS_NUT)
                return kScanIncomplete;
            CRbspBitReader reader(payload, next ? next : end);
            HRESULT hr;
            if (type == H265Nalu::VPS_NUT) {
                hr = reader.ParseVps(&m_Vps);
                seen |= kSeenVps;
            } else if (type == H265Nalu::SPS_NUT) {
                hr = reader.ParseSps(&m_Sps);
                seen |= kSeenSps;
            } else {
                hr = reader.ParsePps(&m_Pps);
                seen |= kSeenPps;
            }
            if (FAILED(hr))
                return hr;
            // A PPS that ends the data leaves nothing behind it to walk.
            p = next ? next - kStartCode3Size : end;
        } else {
            p = payload;
        }
        if (seen == kSeenAll)
            return FillStreamInfo(info);
    }
}
