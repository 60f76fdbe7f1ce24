#include "hevc/transcode/cbuffer_header.h"

#include "hevc/nal/nal_unit_type.h"
#include "hevc/syntax/h265_parameter_sets.h"

void cHeaderBuffer::ParseParameterSet(H265VpsRecord* vps, H265SpsRecord* sps, H265PpsRecord* pps) {
    if (Size() < kMinParsedUnitBytes) {
        return;
    }
    // The forbidden bit is not masked off: a unit with it set matches no kind.
    const unsigned type = m_pBegin[kBoxLengthFieldBytes] >> 1;
    CRbspBitReader reader(m_pBegin + kBoxLengthFieldBytes + kNalUnitHeaderBytes, m_pWrite);
    if (type == H265Nalu::VPS_NUT) {
        reader.ParseVps(vps);
    } else if (type == H265Nalu::SPS_NUT) {
        reader.ParseSps(sps);
    } else if (type == H265Nalu::PPS_NUT) {
        reader.ParsePps(pps);
    }
}
