#include "hevc/transcode/cbuffer_header.h"

#include "hevc/syntax/h265_parameter_sets.h"

namespace {

// H.265 Table 7-1.
constexpr unsigned kVpsNut = 32;
constexpr unsigned kSpsNut = 33;
constexpr unsigned kPpsNut = 34;
// A length field, the NAL unit header and at least three payload bytes.
constexpr int32_t kMinParsedUnitBytes = 9;

}  // namespace

void cHeaderBuffer::ParseParameterSet(H265VpsRecord* vps, H265SpsRecord* sps, H265PpsRecord* pps) {
    if (Size() < kMinParsedUnitBytes) {
        return;
    }
    // The forbidden bit is not masked off: a unit with it set matches no kind.
    const unsigned type = m_pBegin[kBoxLengthFieldBytes] >> 1;
    CRbspBitReader reader(m_pBegin + kBoxLengthFieldBytes + kNalUnitHeaderBytes, m_pWrite);
    if (type == kVpsNut) {
        reader.ParseVps(vps);
    } else if (type == kSpsNut) {
        reader.ParseSps(sps);
    } else if (type == kPpsNut) {
        reader.ParsePps(pps);
    }
}
