/*
 * Keeps the output bookkeeping that the encoders share. A call starts with BeginCall, which
 * chooses the caller's buffer or the own block, stores its bytes through Put, and ends with
 * EndOutput. The base pointer and capacity travel as ppOut and pCap because HasRoom may move the
 * own block when it grows.
 */
#include "persist/enc_base.h"

#include <climits>
#include <cstring>

CNXEncBase::CNXEncBase()
    : m_nLineLength(72),
      m_bCrLf(0),
      m_bFinalBreak(0),
      m_nState(0),
      m_nInPos(0),
      m_nOutPos(0),
      m_nLinePos(0),
      m_bOwnOutput(false) {}

CNXEncBase::~CNXEncBase() = default;

int CNXEncBase::GetEncoded(BYTE* dst, int cb) {
    // Too small a dst fails before anything is changed, so the caller can try again with m_nSize
    // bytes.
    if (!m_pData || cb < m_nSize || (m_nSize > 0 && !dst))
        return -1;
    const int n = m_nSize;
    if (n > 0)
        std::memcpy(dst, m_pData, static_cast<size_t>(n));
    Empty();
    Reset();
    return n;
}

int CNXEncBase::GetDecoded(BYTE* dst, int cb) {
    return GetEncoded(dst, cb);
}

int CNXEncBase::GrowOutput(int n) {
    return SUCCEEDED(ReserveAdditional(n)) ? n : -1;
}

bool CNXEncBase::GetOutputBuffer(int, int, BYTE** pp, int* pcap) {
    if (*pp)
        return true;
    if (FAILED(ReserveAdditional(kOwnBlockStep)))
        return false;
    *pp = m_pData;
    *pcap = m_nCapacity;
    return true;
}

bool CNXEncBase::BeginCall(const BYTE* src, int* srcLen, BYTE* dst, int cap, BYTE** ppOut,
                           int* pCap) {
    if (!src || *srcLen < 0)
        *srcLen = 0;
    m_nInPos = 0;
    if (dst) {
        m_bOwnOutput = false;
        *ppOut = dst;
        *pCap = cap < 0 ? 0 : cap;
        return true;
    }
    m_bOwnOutput = true;
    // The own block holds the output of every call since the last collection.
    m_nSize = m_nOutPos;
    if (FAILED(ReserveAdditional(kOwnBlockStep))) {
        *ppOut = nullptr;
        *pCap = 0;
        return false;
    }
    *ppOut = m_pData;
    *pCap = m_nCapacity;
    return true;
}

bool CNXEncBase::HasRoom(BYTE** ppOut, int* pCap, int wanted) {
    // With a capacity of 1240 and one byte wanted, position 1239 still fits; at 1240 the own block
    // is grown to at least 2480.
    if (m_nOutPos <= *pCap - wanted)
        return true;
    if (!m_bOwnOutput)
        return false;
    const int step = wanted > kOwnBlockStep ? wanted : kOwnBlockStep;
    // The limit is tested before the sum is formed, since the sum could overflow.
    if (m_nOutPos > INT_MAX - step || !Reserve(m_nOutPos + step))
        return false;
    *ppOut = m_pData;
    *pCap = m_nCapacity;
    return true;
}

bool CNXEncBase::Put(BYTE** ppOut, int* pCap, BYTE b) {
    if (!HasRoom(ppOut, pCap))
        return false;
    if (*ppOut)
        (*ppOut)[m_nOutPos] = b;
    ++m_nOutPos;
    return true;
}

bool CNXEncBase::PutLineBreak(BYTE** ppOut, int* pCap) {
    if (m_bCrLf && !Put(ppOut, pCap, '\r'))
        return false;
    return Put(ppOut, pCap, '\n');
}

int CNXEncBase::EndOutput() {
    // In own-buffer mode this counts all output since the last collection, not just this call's.
    // It is read before Reset can change m_nOutPos.
    const int n = m_nOutPos;
    if (m_bOwnOutput) {
        // Only the own block's size follows the output: a caller's buffer is not ours.
        m_nSize = n;
    } else {
        Reset();
    }
    m_nInPos = 0;
    return n;
}
