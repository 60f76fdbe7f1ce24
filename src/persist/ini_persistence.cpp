#include "persist/ini_persistence.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "atl/bstr.h"
#include "persist/typed_value_text.h"
#include "persist/value_text.h"

namespace {

// The profile functions' own limit for a typed value's text.
constexpr int kTypedTextRoom = 260;

bool HasLineBreak(const char* s) {
    return std::strpbrk(s, "\r\n") != nullptr;
}

// A key must not end the line early ("a=b" is the key a) or make one of its own.
bool IsIniKey(const char* key) {
    if (HasLineBreak(key) || std::strchr(key, '='))
        return false;
    const char* p = key;
    while (*p == ' ' || *p == '\t')
        ++p;
    return *p != '[';  // "[x]" is a section
}

// The profile functions take the blanks around a value away, and one pair of quotes
// around it.
bool NeedsQuotes(const char* value, size_t n) {
    auto edge = [](char c) {
        return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '"' || c == '\'';
    };
    return n > 0 && (edge(value[0]) || edge(value[n - 1]));
}

}  // namespace

CNXIniFilePersistence::~CNXIniFilePersistence() = default;

HRESULT CNXIniFilePersistence::Init(const char* file, const char* section) {
    // A NULL section or file would make the profile functions list or delete everything.
    if (!file || !section)
        return E_INVALIDARG;
    HRESULT hr = m_file.Assign(file);
    if (SUCCEEDED(hr))
        hr = m_section.Assign(section);
    return hr;
}

HRESULT CNXIniFilePersistence::Read(void* data, int size, const char* key, int kind, VARTYPE vt) {
    if (!key || size < 0 || (size > 0 && !data))
        return E_INVALIDARG;
    // A text gets room for the caller's size and one byte more, so that a longer value is
    // seen as longer instead of being cut to fit.
    const int room = (kind == kValueText && size > kTypedTextRoom ? size : kTypedTextRoom) + 1;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[room]());
    if (!buffer)
        return E_OUTOFMEMORY;
    const int n = static_cast<int>(GetPrivateProfileStringA(
        m_section.Get(), key, "", buffer.get(), static_cast<DWORD>(room), m_file.Get()));
    // The profile functions answer room - 1 for a value they had to cut.
    const bool cut = n >= room - 1;
    if (n == 0 && kind != kValueText)
        return E_FAIL;
    switch (kind) {
        case kValueTyped:
            if (cut)
                return E_FAIL;
            return AnsiTextToTypedValue(buffer.get(), data, static_cast<size_t>(size), vt);
        case kValueText:
            if (cut)
                return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
            return CopyTextValue(static_cast<char*>(data), size, buffer.get(), n);
        case kValueBinary:
            return E_NOTIMPL;
        default:
            return S_OK;
    }
}

HRESULT CNXIniFilePersistence::Write(const void* data, int size, const char* key, int kind,
                                     VARTYPE vt) {
    // A key or section that would make a line of its own, or end one early, is refused
    // before anything is written.
    if (!key || !IsIniKey(key) || HasLineBreak(m_section.Get()))
        return E_INVALIDARG;
    if (m_bFirstWrite) {
        m_bFirstWrite = FALSE;
        if (!WritePrivateProfileStringA(m_section.Get(), nullptr, nullptr, m_file.Get()))
            return E_FAIL;
    }
    VtNarrowText text;
    bool haveText = false;
    HRESULT hr = S_OK;
    switch (kind) {
        case kValueTyped: {
            VtBstr wide;
            hr = TypedValueToTextHr(data, static_cast<size_t>(size < 0 ? 0 : size), vt, wide.Out());
            if (FAILED(hr))
                return hr;
            hr = text.AssignWide(wide.Get(), static_cast<int>(wide.Length()), CP_THREAD_ACP);
            haveText = true;
            break;
        }
        case kValueText:
            hr = text.Assign(static_cast<const char*>(data));
            haveText = data != nullptr;
            break;
        case kValueBinary:
            return E_NOTIMPL;
        default:
            break;
    }
    if (FAILED(hr))
        return hr;
    if ((!haveText || text.Length() == 0) && kind != kValueText)
        return E_FAIL;
    // So is a value with a line break; one with blanks or quotes at an end is written in
    // quotes, which the profile functions take away again.
    if (HasLineBreak(text.Get()))
        return E_INVALIDARG;
    std::string quoted;
    const char* value = text.Get();
    if (NeedsQuotes(value, static_cast<size_t>(text.Length()))) {
        try {
            quoted = std::string("\"") + value + "\"";
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        value = quoted.c_str();
    }
    if (!WritePrivateProfileStringA(m_section.Get(), key, value, m_file.Get()))
        return E_FAIL;
    return S_OK;
}
