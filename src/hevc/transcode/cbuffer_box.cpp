#include "hevc/transcode/cbuffer_box.h"

#include "hevc/nal/nal_unit_type.h"

namespace {

// H.265 Table 7-1: nal_unit_type 0 to 23 are the slice segments kept (24 to 31 are
// reserved). h0 carries forbidden_zero_bit and
// the six bits of nal_unit_type, so h0 & 0xFE <= 46 also keeps out the forbidden bit.
constexpr BYTE kLastVclHeaderByte = H265Nalu::RSV_IRAP_VCL23 << 1;

}  // namespace

void cH265BoxBuffer::Reset() {
    cBuffer::Reset();
    m_nNalStart = -1;
    m_cbNal = 0;
}

int32_t cH265BoxBuffer::MoveTo(cBuffer* target) {
    if (!IsEmpty() && target && FinishNal()) {
        target->Append(m_pBegin, Size());
        Reset();
    }
    return kTranscodeDone;
}

int32_t cH265BoxBuffer::Flush() {
    if (!IsEmpty() && FinishNal()) {
        Deliver(m_pBegin, Size(), nullptr);
        Reset();
    }
    return kTranscodeDone;
}

int32_t cH265BoxBuffer::BeginNal(BYTE h0, BYTE h1, const BYTE* prefix) {
    FinishNal();
    m_nNalStart = Size();
    m_cbNal = 0;
    const BYTE head[kBoxLengthFieldBytes + kNalUnitHeaderBytes] = {0, 0, 0, 0, h0, h1};
    if (AppendNal(head, sizeof head) != kTranscodeDone) {
        // Without its length field and header the unit cannot be closed soundly.
        m_nNalStart = -1;
        m_cbNal = 0;
        return kTranscodeDone;
    }
    if ((h0 & 0xFE) <= kLastVclHeaderByte && prefix) {
        AppendNal(prefix, kSlicePrefixBytes);
    }
    return kTranscodeDone;
}

int32_t cH265BoxBuffer::SetPictureType(DWORD code) {
    m_dwPictureType = code;
    return kTranscodeDone;
}

int32_t cH265BoxBuffer::MoveAllTo(cBuffer* target) {
    if (!IsEmpty()) {
        FinishNal();
        if (target) {
            target->Append(m_pBegin, Size());
        }
        Reset();
    }
    return kTranscodeDone;
}
