#include "trace/clsid_names.h"

#include <cstring>
#include <cwchar>

#include "atl/handles.h"
#include "trace/wide_text.h"

namespace {

constexpr int kGuidTextChars = 39;  // {xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx} and the NUL
constexpr int kKeyPathChars = 260;

constexpr int kFriendlyBuffers = 4;
// Per thread: a caller reads its name while other threads read other classes.
thread_local wchar_t t_szFriendly[kFriendlyBuffers][kClsidNameChars];
thread_local int t_nextFriendly;

}  // namespace

BOOL ReadClsidName(const wchar_t* clsidText, wchar_t* name, int nameChars) {
    if (!clsidText || !name || nameChars < 1)
        return FALSE;
    name[0] = 0;
    // On this call's stack: two threads reading two classes must not share one path.
    wchar_t keyPath[kKeyPathChars];
    // A cut path would name another key.
    if (FormatWide(keyPath, kKeyPathChars, L"CLSID\\%s", clsidText) < 0)
        return FALSE;
    VtRegKey key;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, keyPath, 0, KEY_QUERY_VALUE, key.Out()) != ERROR_SUCCESS)
        return FALSE;
    // The value is untrusted: of any type, any length, with or without its NUL.
    DWORD type = 0;
    DWORD bytes = static_cast<DWORD>(nameChars) * sizeof(wchar_t);
    LONG status =
        RegQueryValueExW(key.Get(), nullptr, nullptr, &type, reinterpret_cast<BYTE*>(name), &bytes);
    DWORD chars = bytes / sizeof(wchar_t);
    BOOL ok = status == ERROR_SUCCESS && type == REG_SZ && chars <= static_cast<DWORD>(nameChars);
    if (ok && chars == static_cast<DWORD>(nameChars) && name[nameChars - 1] != 0)
        ok = FALSE;  // fills the buffer with no room left for the NUL
    if (!ok) {
        name[0] = 0;
        return FALSE;
    }
    if (chars < static_cast<DWORD>(nameChars))
        name[chars] = 0;
    return TRUE;
}

wchar_t* NextFriendlyNameBuffer() {
    wchar_t* buffer = t_szFriendly[t_nextFriendly];
    t_nextFriendly = (t_nextFriendly + 1) % kFriendlyBuffers;
    return buffer;
}

const wchar_t* ClsidToFriendlyName(const wchar_t* clsidText) {
    wchar_t* buffer = NextFriendlyNameBuffer();
    return ReadClsidName(clsidText, buffer, kClsidNameChars) ? buffer : nullptr;
}

BOOL GuidToFriendlyName(const GUID* clsid, char* dst, int dstSize) {
    if (!clsid || !dst || dstSize < 1)
        return FALSE;
    wchar_t text[kGuidTextChars];
    if (!StringFromGUID2(*clsid, text, kGuidTextChars))
        return FALSE;
    wchar_t name[kClsidNameChars];
    if (!ReadClsidName(text, name, kClsidNameChars))
        return FALSE;
    // Two bytes per UTF-16 unit hold the name in any ANSI code page of Windows.
    char narrow[kClsidNameChars * 2];
    int narrowBytes = static_cast<int>((std::wcslen(name) + 1) * 2);
    if (!WideToNarrow(narrow, name, narrowBytes, CP_THREAD_ACP))
        return FALSE;
    size_t length = std::strlen(narrow);
    if (length >= static_cast<size_t>(dstSize))
        return FALSE;
    std::memcpy(dst, narrow, length + 1);
    return TRUE;
}
