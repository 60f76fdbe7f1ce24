/*
 * Converts and copies text between narrow and UTF-16 holders. Conversions measure first, allocate
 * exactly that plus a terminator, then convert. The new buffer is put in place only as the last
 * step, so after a failure the holder still has its former text.
 */
#include "atl/text.h"

#include <climits>
#include <cstring>
#include <cwchar>
#include <new>

#include "atl/bstr.h"

namespace {

// Keeps a failed call from being reported as success when no error code was set.
HRESULT LastErrorOr(HRESULT fallback) {
    const DWORD e = GetLastError();
    return e ? HRESULT_FROM_WIN32(e) : fallback;
}

}  // namespace

HRESULT VtNarrowText::Assign(const char* s) {
    const size_t n = s ? std::strlen(s) : 0;
    if (n >= static_cast<size_t>(INT_MAX))
        return E_INVALIDARG;
    std::unique_ptr<char[]> p(new (std::nothrow) char[n + 1]);
    if (!p)
        return E_OUTOFMEMORY;
    if (n)
        std::memcpy(p.get(), s, n);
    p[n] = 0;
    // The old buffer is freed only after the copy is complete, so s may point into the text held
    // until now.
    m_p.swap(p);
    m_n = static_cast<int>(n);
    return S_OK;
}

HRESULT VtNarrowText::AssignWide(const WCHAR* s, int cch, UINT codePage, bool exact) {
    if (!s) {
        cch = 0;
    } else if (cch < 0) {
        const size_t len = std::wcslen(s);
        // Leaves headroom for the converted size, which is an int: UTF-8 takes up to three bytes
        // for one UTF-16 unit.
        if (len >= static_cast<size_t>(INT_MAX / 4))
            return E_INVALIDARG;
        cch = static_cast<int>(len);
    }
    // UTF-7 and UTF-8 take no flags and no default-character test.
    const bool plainCodePage = codePage == CP_UTF7 || codePage == CP_UTF8;
    const DWORD flags = exact && !plainCodePage ? WC_NO_BEST_FIT_CHARS : 0;
    int n = 0;
    // The conversion call treats a length of zero as an error, so empty text skips it and gets
    // just the terminator.
    if (cch > 0) {
        BOOL usedDefault = FALSE;
        BOOL* pUsedDefault = exact && !plainCodePage ? &usedDefault : nullptr;
        const DWORD utf8Flags = exact && codePage == CP_UTF8 ? WC_ERR_INVALID_CHARS : 0;
        n = WideCharToMultiByte(codePage, flags | utf8Flags, s, cch, nullptr, 0, nullptr,
                                pUsedDefault);
        if (n <= 0)
            return LastErrorOr(E_FAIL);
        // In exact mode, a character the code page cannot hold fails the call instead of turning
        // into a substitute.
        if (usedDefault)
            return HRESULT_FROM_WIN32(ERROR_NO_UNICODE_TRANSLATION);
        if (n == INT_MAX)
            return E_INVALIDARG;
    }
    std::unique_ptr<char[]> p(new (std::nothrow) char[n + 1]);
    if (!p)
        return E_OUTOFMEMORY;
    if (n > 0) {
        const DWORD utf8Flags = exact && codePage == CP_UTF8 ? WC_ERR_INVALID_CHARS : 0;
        if (WideCharToMultiByte(codePage, flags | utf8Flags, s, cch, p.get(), n, nullptr,
                                nullptr) != n)
            return LastErrorOr(E_FAIL);
    }
    p[n] = 0;
    m_p.swap(p);
    m_n = n;
    return S_OK;
}

HRESULT VtWideText::AssignNarrow(const char* s, UINT codePage) {
    const size_t len = s ? std::strlen(s) : 0;
    if (len >= static_cast<size_t>(INT_MAX))
        return E_INVALIDARG;
    int n = 0;
    if (len > 0) {
        n = MultiByteToWideChar(codePage, 0, s, static_cast<int>(len), nullptr, 0);
        if (n <= 0)
            return LastErrorOr(E_FAIL);
    }
    std::unique_ptr<WCHAR[]> p(new (std::nothrow) WCHAR[static_cast<size_t>(n) + 1]);
    if (!p)
        return E_OUTOFMEMORY;
    if (n > 0 && MultiByteToWideChar(codePage, 0, s, static_cast<int>(len), p.get(), n) != n)
        return LastErrorOr(E_FAIL);
    p[n] = 0;
    m_p.swap(p);
    m_n = n;
    return S_OK;
}

HRESULT VtBstr::AssignWide(const WCHAR* s, int cch) {
    if (!s)
        cch = 0;
    else if (cch < 0)
        cch = static_cast<int>(std::wcslen(s));
    // A NULL s with length 0 gives an allocated empty BSTR, so NULL here means only that memory
    // ran out.
    BSTR copy = SysAllocStringLen(s, static_cast<UINT>(cch));
    if (!copy)
        return E_OUTOFMEMORY;
    Reset(copy);
    return S_OK;
}

HRESULT VtBstr::AssignNarrow(const char* s, UINT codePage) {
    // Goes through a temporary UTF-16 copy, so a failed conversion leaves this holder untouched.
    VtWideText wide;
    const HRESULT hr = wide.AssignNarrow(s, codePage);
    if (FAILED(hr))
        return hr;
    return AssignWide(wide.Get(), wide.Length());
}
