/*
 * Manages one growable block of bytes through the installed free and realloc functions. Operations
 * that add bytes go through ReserveTotal, which checks the sum, and Reserve, which grows the
 * block; only then are bytes written and m_nSize moved, so a failure leaves the content intact.
 * Growth may move the block, so pointers into it must be fetched again afterwards.
 */
#include "buffers/base_buffer.h"

#include <climits>
#include <cstring>

CBaseBuffer::CBaseBuffer(FreeFunction pfnFree, ReallocFunction pfnRealloc)
    : m_pData(nullptr), m_nSize(0), m_nCapacity(0), m_pfnFree(pfnFree), m_pfnRealloc(pfnRealloc) {}

CBaseBuffer::~CBaseBuffer() {
    CBaseBuffer::Free();
}

void CBaseBuffer::Free() {
    if (m_pData) {
        m_pfnFree(m_pData);
        m_pData = nullptr;
    }
    m_nSize = 0;
    m_nCapacity = 0;
}

BOOL CBaseBuffer::Reserve(int n) {
    // A capacity of 0 already covers n <= 0, so the allocator is not asked for 0 bytes, which
    // realloc may treat as a free.
    if (m_nCapacity >= n)
        return TRUE;
    void* block = m_pfnRealloc(m_pData, n);
    if (!block)
        return FALSE;
    m_pData = static_cast<BYTE*>(block);
    m_nCapacity = n;
    return TRUE;
}

HRESULT CBaseBuffer::ReserveTotal(int base, int extra) {
    // Testing extra first keeps INT_MAX - extra from overflowing. A base of INT_MAX with extra 1
    // is refused.
    if (extra < 0 || base > INT_MAX - extra)
        return E_INVALIDARG;
    return Reserve(base + extra) ? S_OK : E_OUTOFMEMORY;
}

HRESULT CBaseBuffer::Append(const void* p, int n) {
    if (n < 0)
        return E_INVALIDARG;
    if (n == 0)
        return S_OK;
    if (!p)
        return E_POINTER;
    HRESULT hr = ReserveTotal(m_nSize, n);
    if (FAILED(hr))
        return hr;
    std::memcpy(m_pData + m_nSize, p, n);
    m_nSize += n;
    return S_OK;
}

HRESULT CBaseBuffer::AppendAndGet(const void** pp, int* pn) {
    if (!pp || !pn)
        return E_POINTER;
    HRESULT hr = Append(*pp, *pn);
    if (FAILED(hr))
        return hr;
    *pp = m_pData;
    *pn = m_nSize;
    return S_OK;
}

HRESULT CBaseBuffer::AppendByte(BYTE b) {
    HRESULT hr = ReserveTotal(m_nSize, 1);
    if (FAILED(hr))
        return hr;
    m_pData[m_nSize++] = b;
    return S_OK;
}

HRESULT CBaseBuffer::Assign(const void* p, int n) {
    // A source inside the present content is no longer than the capacity, so nothing grows and p
    // stays valid.
    HRESULT hr = ReserveTotal(0, n);
    if (FAILED(hr))
        return hr;
    if (n > 0) {
        // memmove: the source may be a part of this buffer's own content.
        if (p)
            std::memmove(m_pData, p, n);
        else
            std::memset(m_pData, 0, n);
    }
    m_nSize = n;
    return S_OK;
}

HRESULT CBaseBuffer::ReserveAdditional(int n) {
    return ReserveTotal(m_nSize, n);
}

HRESULT CBaseBuffer::GetWritePointer(BYTE** pp, int n) {
    HRESULT hr = ReserveTotal(m_nSize, n);
    if (FAILED(hr))
        return hr;
    // m_nSize stays as it is; the caller must add the bytes it writes.
    if (pp)
        *pp = m_pData + m_nSize;
    return S_OK;
}

HRESULT CBaseBuffer::Swap(CBaseBuffer* other) {
    if (!other)
        return E_POINTER;
    // The allocator functions are not exchanged, so each block is later freed by the other
    // object's.
    BYTE* data = m_pData;
    int size = m_nSize;
    int capacity = m_nCapacity;
    m_pData = other->m_pData;
    m_nSize = other->m_nSize;
    m_nCapacity = other->m_nCapacity;
    other->m_pData = data;
    other->m_nSize = size;
    other->m_nCapacity = capacity;
    return S_OK;
}
