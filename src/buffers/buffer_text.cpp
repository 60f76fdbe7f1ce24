// The text operations of CBaseBuffer: one terminating NUL, counted in the size.
#include <climits>
#include <cstring>

#include "buffers/base_buffer.h"

int CBaseBuffer::SizeWithoutNul() const {
    return (m_nSize > 0 && m_pData[m_nSize - 1] == 0) ? m_nSize - 1 : m_nSize;
}

// Each appending operation reserves its whole total before it changes anything, so a
// failure leaves the text with its NUL.

HRESULT CBaseBuffer::AppendChar(char c) {
    int base = SizeWithoutNul();
    HRESULT hr = ReserveTotal(base, 2);
    if (FAILED(hr))
        return hr;
    m_pData[base] = static_cast<BYTE>(c);
    m_pData[base + 1] = 0;
    m_nSize = base + 2;
    return S_OK;
}

HRESULT CBaseBuffer::AppendText(const CBaseBuffer* other) {
    if (!other)
        return E_POINTER;
    int base = SizeWithoutNul();
    int n = other->m_nSize;
    if (n < 0 || base > INT_MAX - n)
        return E_INVALIDARG;
    bool terminated = n > 0 && other->m_pData[n - 1] == 0;
    HRESULT hr = ReserveTotal(base + n, terminated ? 0 : 1);
    if (FAILED(hr))
        return hr;
    // Read other's block after the reservation: it may be this buffer.
    if (n > 0)
        std::memmove(m_pData + base, other->m_pData, n);
    m_nSize = base + n;
    if (!terminated)
        m_pData[m_nSize++] = 0;
    return S_OK;
}

HRESULT CBaseBuffer::EnsureTerminated() {
    if (m_nSize >= 1 && m_pData[m_nSize - 1] == 0)
        return S_OK;
    HRESULT hr = ReserveTotal(m_nSize, 1);
    if (FAILED(hr))
        return hr;
    m_pData[m_nSize++] = 0;
    return S_OK;
}

void CBaseBuffer::DropTrailingNul() {
    m_nSize = SizeWithoutNul();
}

int CBaseBuffer::DropTrailingNuls() {
    while (m_nSize > 0 && m_pData[m_nSize - 1] == 0)
        m_nSize--;
    return m_nSize;
}
