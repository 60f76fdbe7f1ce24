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

bool cH265BoxBuffer::FinishNal() {
    if (m_cbNal == 0 || m_nNalStart == -1) {
        return false;
    }
    // BeginNal opens a unit only with its length field and header in place.
    const uint32_t length = m_cbNal - kBoxLengthFieldBytes;
    BYTE* field = m_pBegin + m_nNalStart;
    field[0] = static_cast<BYTE>(length >> 24);
    field[1] = static_cast<BYTE>(length >> 16);
    field[2] = static_cast<BYTE>(length >> 8);
    field[3] = static_cast<BYTE>(length);
    m_cbNal = 0;
    m_nNalStart = -1;
    return true;
}

int32_t cH265BoxBuffer::AppendNal(const BYTE* data, int32_t count) {
    if (m_nNalStart == -1) {
        return kTranscodeFailed;
    }
    const int32_t appended = Append(data, count);
    if (appended == kTranscodeDone) {
        m_cbNal += static_cast<uint32_t>(count);
    }
    return appended;
}

BYTE* cH265BoxBuffer::ReserveNal(int32_t count) {
    if (m_nNalStart == -1 || Reserve(count) != kTranscodeDone) {
        return nullptr;
    }
    return m_pWrite;
}

void cH265BoxBuffer::CommitNal(int32_t count) {
    m_pWrite += count;
    m_cbNal += static_cast<uint32_t>(count);
}

int32_t cH265BoxBuffer::AppendNalRange(const BYTE* begin, const BYTE* end) {
    if (!begin || !end || end <= begin) {
        return kTranscodeDone;
    }
    const ptrdiff_t count = end - begin;
    if (count > kCBufferMaxCapacity) {
        return kTranscodeFailed;
    }
    return AppendNal(begin, static_cast<int32_t>(count));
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

void cH265BoxBuffer::TrimOpenNalTrailingZeros() {
    if (m_nNalStart == -1) {
        return;
    }
    constexpr uint32_t kKeep = kBoxLengthFieldBytes + kNalUnitHeaderBytes;
    // The open unit is always the last one in the content.
    while (m_cbNal > kKeep && m_pWrite[-1] == 0) {
        --m_pWrite;
        --m_cbNal;
    }
}
