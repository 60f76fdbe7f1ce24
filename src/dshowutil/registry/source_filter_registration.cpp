#include "dshowutil/registry/source_filter_registration.h"

#include <cstdio>

#include "atl/handles.h"
#include "buffers/last_error.h"
#include "dshowutil/media/guid_text.h"
#include "dshowutil/registry/registry_delete.h"

namespace {

constexpr char kUsageCount[] = "Usage Count";
constexpr char kSourceFilter[] = "Source Filter";
// "Media Type\" + two GUID texts and a separator.
constexpr int kKeyNameSize = 11 + 2 * kGuidTextLength + 2;

void MediaTypeKeyName(char (&name)[kKeyNameSize], const GUID* major, const GUID* subtype) {
    char majorText[kGuidTextSize];
    char subtypeText[kGuidTextSize];
    FormatGuid(majorText, major);
    FormatGuid(subtypeText, subtype);
    std::snprintf(name, sizeof(name), "Media Type\\%s\\%s", majorText, subtypeText);
}

bool ReadUsageCount(HKEY key, DWORD* count) {
    DWORD value = 0, size = sizeof(value);
    if (RegQueryValueExA(key, kUsageCount, nullptr, nullptr, reinterpret_cast<BYTE*>(&value),
                         &size) != ERROR_SUCCESS ||
        size != sizeof(value)) {
        return false;
    }
    *count = value;
    return true;
}

}  // namespace

HRESULT RegisterMediaTypeSource(const GUID* major, const GUID* subtype, const GUID* source,
                                HKEY* key) {
    if (key == nullptr) {
        return E_POINTER;
    }
    *key = nullptr;
    if (major == nullptr || subtype == nullptr || source == nullptr) {
        return E_POINTER;
    }
    char name[kKeyNameSize];
    MediaTypeKeyName(name, major, subtype);
    VtRegKey created;
    DWORD disposition = 0;
    LONG e = RegCreateKeyExA(HKEY_CLASSES_ROOT, name, 0, const_cast<char*>(""), 0, KEY_ALL_ACCESS,
                             nullptr, created.Out(), &disposition);
    if (e != ERROR_SUCCESS) {
        return HResultFromWin32Error((DWORD)e);
    }
    DWORD count = 1;
    if (disposition != REG_CREATED_NEW_KEY) {
        DWORD stored;
        count = ReadUsageCount(created.Get(), &stored) ? stored + 1 : 2;
    }
    e = RegSetValueExA(created.Get(), kUsageCount, 0, REG_DWORD,
                       reinterpret_cast<const BYTE*>(&count), sizeof(count));
    if (e == ERROR_SUCCESS) {
        char clsid[kGuidTextSize];
        FormatGuid(clsid, source);
        e = RegSetValueExA(created.Get(), kSourceFilter, 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(clsid), kGuidTextSize);
    }
    if (e != ERROR_SUCCESS) {
        return HResultFromWin32Error((DWORD)e);
    }
    *key = created.Detach();
    return S_OK;
}

HRESULT UnregisterMediaTypeSource(const GUID* major, const GUID* subtype) {
    if (major == nullptr || subtype == nullptr) {
        return E_POINTER;
    }
    char name[kKeyNameSize];
    MediaTypeKeyName(name, major, subtype);
    DWORD count = 1;
    {
        VtRegKey key;
        if (RegOpenKeyExA(HKEY_CLASSES_ROOT, name, 0, KEY_READ, key.Out()) != ERROR_SUCCESS) {
            return RecursiveDeleteKey(HKEY_CLASSES_ROOT, name);
        }
        if (!ReadUsageCount(key.Get(), &count)) {
            count = 1;
        }
    }
    if (count <= 1) {
        return RecursiveDeleteKey(HKEY_CLASSES_ROOT, name);
    }
    VtRegKey key;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, name, 0, nullptr, 0, KEY_WRITE, nullptr, key.Out(),
                        nullptr) != ERROR_SUCCESS) {
        return E_FAIL;
    }
    --count;
    if (RegSetValueExA(key.Get(), kUsageCount, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count),
                       sizeof(count)) != ERROR_SUCCESS) {
        return E_FAIL;
    }
    return S_OK;
}

HRESULT OpenMediaTypeKey(const GUID* major, const GUID* subtype, HKEY* key) {
    if (key == nullptr) {
        return E_POINTER;
    }
    *key = nullptr;
    if (major == nullptr || subtype == nullptr) {
        return E_POINTER;
    }
    char name[kKeyNameSize];
    MediaTypeKeyName(name, major, subtype);
    LONG e = RegOpenKeyExA(HKEY_CLASSES_ROOT, name, 0, KEY_ALL_ACCESS, key);
    if (e != ERROR_SUCCESS) {
        *key = nullptr;
    }
    return HResultFromWin32Error((DWORD)e);
}

BOOL WriteSourceFilterValue(const wchar_t* subkey, const GUID* source) {
    if (subkey == nullptr || source == nullptr) {
        return FALSE;
    }
    VtRegKey key;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, subkey, 0, nullptr, 0, KEY_WRITE, nullptr, key.Out(),
                        nullptr) != ERROR_SUCCESS) {
        return FALSE;
    }
    wchar_t clsid[kGuidTextSize];
    StringFromGUID2(*source, clsid, kGuidTextSize);
    return RegSetValueExW(key.Get(), L"Source Filter", 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(clsid), sizeof(clsid)) == ERROR_SUCCESS;
}
