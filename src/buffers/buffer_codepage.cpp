// Code-page operations of CBaseBuffer: UTF-16 text to and from the buffer's narrow
// text. The output is sized by a first conversion into no buffer, so code pages that
// need more than two bytes per UTF-16 unit (UTF-8 from U+0800 up) lose nothing.
#include <climits>
#include <cwchar>
#include <memory>

#include "buffers/base_buffer.h"
#include "buffers/last_error.h"

namespace {

// Callers keep cch below this; the bound dates from two bytes of room per unit.
constexpr int kMaxWideUnits = 0x40000000;

// cch < 0 means the whole text with its NUL.
HRESULT ResolveLength(const WCHAR* s, int* cch) {
    if (*cch < 0) {
        if (!s)
            return E_POINTER;
        size_t n = std::wcslen(s) + 1;
        if (n > static_cast<size_t>(INT_MAX))
            return E_INVALIDARG;
        *cch = static_cast<int>(n);
    } else if (*cch > 0 && !s) {
        return E_POINTER;
    }
    return S_OK;
}

// Bytes that cch units of s convert to; 0 when they do not convert.
int NarrowSize(const WCHAR* s, int cch, UINT codePage) {
    return WideCharToMultiByte(codePage, 0, s, cch, nullptr, 0, nullptr, nullptr);
}

int ToNarrow(const WCHAR* s, int cch, UINT codePage, BYTE* dst, int room) {
    return WideCharToMultiByte(codePage, 0, s, cch, reinterpret_cast<char*>(dst), room, nullptr,
                               nullptr);
}

struct BstrDeleter {
    void operator()(OLECHAR* s) const { SysFreeString(s); }
};
typedef std::unique_ptr<OLECHAR, BstrDeleter> BstrHolder;

}  // namespace

HRESULT CBaseBuffer::AppendWide(const WCHAR* s, int cch, UINT codePage) {
    HRESULT hr = ResolveLength(s, &cch);
    if (FAILED(hr))
        return hr;
    if (cch >= kMaxWideUnits)
        return E_INVALIDARG;
    if (cch == 0)
        return EnsureTerminated();

    int n = NarrowSize(s, cch, codePage);
    if (n <= 0)
        return FailureFromLastError();
    const int oldSize = m_nSize;
    const int base = SizeWithoutNul();
    if (base > INT_MAX - n)
        return E_INVALIDARG;
    hr = ReserveTotal(base + n, s[cch - 1] == 0 ? 0 : 1);
    if (FAILED(hr))
        return hr;

    int written = ToNarrow(s, cch, codePage, m_pData + base, m_nCapacity - base);
    if (written > 0) {
        m_nSize = base + written;
        hr = EnsureTerminated();
        if (SUCCEEDED(hr))
            return S_OK;
    } else {
        hr = FailureFromLastError();
    }
    // Put the text back as it was, its NUL included.
    m_nSize = oldSize;
    if (base < oldSize)
        m_pData[base] = 0;
    return hr;
}

HRESULT CBaseBuffer::AssignWide(const WCHAR* s, int cch, UINT codePage) {
    HRESULT hr = ResolveLength(s, &cch);
    if (FAILED(hr))
        return hr;
    if (cch == 0) {
        if (!Reserve(1))
            return E_OUTOFMEMORY;
        m_pData[0] = 0;
        m_nSize = 1;
        return S_OK;
    }

    int n = NarrowSize(s, cch, codePage);
    if (n <= 0)
        return FailureFromLastError();
    hr = ReserveTotal(n, s[cch - 1] == 0 ? 0 : 1);
    if (FAILED(hr))
        return hr;

    int written = ToNarrow(s, cch, codePage, m_pData, m_nCapacity);
    if (written <= 0) {
        // Only when the converter fails where it just counted: the old text is gone.
        m_nSize = 0;
        return FailureFromLastError();
    }
    m_nSize = written;
    return EnsureTerminated();
}

HRESULT CBaseBuffer::ToWide(WCHAR* dst, int cch, UINT codePage) const {
    int n =
        MultiByteToWideChar(codePage, 0, reinterpret_cast<const char*>(m_pData), m_nSize, dst, cch);
    return n == 0 ? FailureFromLastError() : S_OK;
}

HRESULT CBaseBuffer::ToBSTR(BSTR* out, UINT codePage) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    HRESULT hr = EnsureTerminated();
    if (FAILED(hr))
        return hr;

    const char* text = reinterpret_cast<const char*>(m_pData);
    int n = MultiByteToWideChar(codePage, 0, text, m_nSize, nullptr, 0);
    if (n <= 0)
        return FailureFromLastError();
    // n counts the NUL; SysAllocStringLen adds room for one of its own.
    BstrHolder s(SysAllocStringLen(nullptr, n - 1));
    if (!s)
        return E_OUTOFMEMORY;
    if (MultiByteToWideChar(codePage, 0, text, m_nSize, s.get(), n) == 0)
        return FailureFromLastError();
    *out = s.release();
    return S_OK;
}
