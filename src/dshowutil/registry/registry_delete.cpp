#include "dshowutil/registry/registry_delete.h"

#include <cstdlib>
#include <cwchar>
#include <vector>

#include "atl/handles.h"
#include "buffers/last_error.h"

namespace {

// Registry key names are at most 255 characters.
constexpr DWORD kKeyNameChars = 256;

bool IsEmptyName(const char* name) {
    return name == nullptr || name[0] == '\0';
}

// The name in the thread's ANSI code page as UTF-16; a byte sequence that code page does
// not define is refused rather than turned into another name.
HRESULT ThreadNameToWide(const char* name, std::vector<wchar_t>* wide) {
    int length = (int)strlen(name);
    wide->assign((size_t)length + 1, L'\0');
    if (MultiByteToWideChar(CP_THREAD_ACP, MB_ERR_INVALID_CHARS, name, length + 1, wide->data(),
                            length + 1) == 0) {
        return FailureFromLastError();
    }
    return S_OK;
}

// The whole walk in UTF-16: a child is opened, listed and deleted by the name the
// registry gave it, which no code page has to hold.
HRESULT DeleteTree(HKEY parent, const wchar_t* subkey) {
    VtRegKey key;
    LONG e = RegOpenKeyExW(parent, subkey, 0, KEY_ALL_ACCESS, key.Out());
    if (e != ERROR_SUCCESS) {
        return HResultFromWin32Error((DWORD)e);
    }
    wchar_t* child = static_cast<wchar_t*>(std::malloc(kKeyNameChars * sizeof(wchar_t)));
    if (child == nullptr) {
        return E_OUTOFMEMORY;
    }
    for (;;) {
        DWORD chars = kKeyNameChars;
        if (RegEnumKeyExW(key.Get(), 0, child, &chars, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        HRESULT hr = DeleteTree(key.Get(), child);
        if (FAILED(hr)) {
            std::free(child);
            return hr;
        }
    }
    std::free(child);
    key.Close();
    return HResultFromWin32Error((DWORD)RegDeleteKeyW(parent, subkey));
}

}  // namespace

HRESULT DeleteRegKey(HKEY parent, const char* subkey) {
    if (IsEmptyName(subkey)) {
        return E_INVALIDARG;
    }
    std::vector<wchar_t> wide;
    HRESULT hr = ThreadNameToWide(subkey, &wide);
    if (FAILED(hr)) {
        return hr;
    }
    return HResultFromWin32Error((DWORD)RegDeleteKeyW(parent, wide.data()));
}

HRESULT RecursiveDeleteKey(HKEY parent, const char* subkey) {
    // An empty name opens the parent itself: everything under it would go.
    if (IsEmptyName(subkey)) {
        return E_INVALIDARG;
    }
    std::vector<wchar_t> wide;
    HRESULT hr = ThreadNameToWide(subkey, &wide);
    if (FAILED(hr)) {
        return hr;
    }
    return DeleteTree(parent, wide.data());
}

HRESULT RecursiveDeleteKeyW(const wchar_t* subkey) {
    if (subkey == nullptr || subkey[0] == L'\0') {
        return E_INVALIDARG;
    }
    int length = (int)wcslen(subkey);
    std::vector<char> narrow(((size_t)length + 1) * 2, '\0');
    // A character the code page lacks must not become a look-alike: a fullwidth reverse
    // solidus made a backslash would name, and delete, another key.
    BOOL usedDefault = FALSE;
    int written = WideCharToMultiByte(CP_THREAD_ACP, WC_NO_BEST_FIT_CHARS, subkey, length + 1,
                                      narrow.data(), (int)narrow.size(), nullptr, &usedDefault);
    if (written == 0 && GetLastError() == ERROR_INVALID_PARAMETER) {
        // A UTF-8 code page takes neither flag nor default: it has every character, and
        // only an unpaired surrogate cannot be converted.
        usedDefault = FALSE;
        written = WideCharToMultiByte(CP_THREAD_ACP, WC_ERR_INVALID_CHARS, subkey, length + 1,
                                      narrow.data(), (int)narrow.size(), nullptr, nullptr);
    }
    if (written == 0) {
        return HResultFromLastError();
    }
    if (usedDefault) {
        return HRESULT_FROM_WIN32(ERROR_NO_UNICODE_TRANSLATION);
    }
    // The name held exactly in the thread's code page is the caller's own: the walk
    // takes it as given, not as the process's code page would read the narrow form.
    return DeleteTree(HKEY_CLASSES_ROOT, subkey);
}

HRESULT DeleteMachineAndUserKey(const char* subkey) {
    RecursiveDeleteKey(HKEY_LOCAL_MACHINE, subkey);
    return RecursiveDeleteKey(HKEY_CURRENT_USER, subkey);
}
