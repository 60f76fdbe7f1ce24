// Owned narrow and wide texts from the non-throwing heap, and the conversions between
// them at the edges of the Win32 and COM calls.
#pragma once

#include <windows.h>

#include <memory>

// A NUL-terminated narrow text; Get() is never NULL (the empty text when nothing is held).
class VtNarrowText {
public:
    // A copy of s (NULL: the empty text).
    HRESULT Assign(const char* s);
    // cch units of s (cch < 0: up to its NUL) in codePage. With exact set, a character
    // that the code page cannot hold fails with ERROR_NO_UNICODE_TRANSLATION instead of
    // becoming a best-fit look-alike or the default character: what paths need, since
    // a look-alike may turn into '\' or '.'.
    HRESULT AssignWide(const WCHAR* s, int cch, UINT codePage, bool exact = false);

    const char* Get() const { return m_p ? m_p.get() : ""; }
    int Length() const { return m_n; }

private:
    std::unique_ptr<char[]> m_p;
    int m_n = 0;
};

// A NUL-terminated UTF-16 text; Get() is never NULL.
class VtWideText {
public:
    // s (NULL: the empty text) converted from codePage.
    HRESULT AssignNarrow(const char* s, UINT codePage);

    const WCHAR* Get() const { return m_p ? m_p.get() : L""; }
    int Length() const { return m_n; }

private:
    std::unique_ptr<WCHAR[]> m_p;
    int m_n = 0;
};
