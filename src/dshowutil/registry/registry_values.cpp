#include "dshowutil/registry/registry_values.h"

#include <cwchar>

#include "atl/handles.h"
#include "buffers/last_error.h"

namespace {

// Reads exactly sizeof(T) bytes of a value, whatever its type.
template <typename T>
bool QueryExact(HKEY key, const char* name, T* out) {
    T value;
    DWORD size = sizeof(T);
    if (RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) !=
            ERROR_SUCCESS ||
        size != sizeof(T)) {
        return false;
    }
    *out = value;
    return true;
}

template <typename T>
T ReadExact(HKEY root, const char* subkey, const char* name, T defaultValue) {
    VtRegKey key;
    if (RegOpenKeyExA(root, subkey, 0, KEY_READ, key.Out()) != ERROR_SUCCESS) {
        return defaultValue;
    }
    T value;
    return QueryExact(key.Get(), name, &value) ? value : defaultValue;
}

BOOL WriteValue(HKEY root, const char* subkey, const char* name, DWORD type, const void* data,
                DWORD size) {
    VtRegKey key;
    if (RegCreateKeyExA(root, subkey, 0, nullptr, 0, KEY_WRITE, nullptr, key.Out(), nullptr) !=
        ERROR_SUCCESS) {
        return FALSE;
    }
    return RegSetValueExA(key.Get(), name, 0, type, static_cast<const BYTE*>(data), size) ==
           ERROR_SUCCESS;
}

HRESULT DeleteValue(HKEY root, const char* subkey, const char* name) {
    VtRegKey key;
    LONG e = RegOpenKeyExA(root, subkey, 0, KEY_WRITE, key.Out());
    if (e == ERROR_SUCCESS) {
        e = RegDeleteValueA(key.Get(), name);
    }
    return HResultFromWin32Error((DWORD)e);
}

}  // namespace

DWORD ReadRegDword(HKEY root, const char* subkey, const char* name, DWORD defaultValue) {
    return ReadExact(root, subkey, name, defaultValue);
}

double ReadRegDouble(HKEY root, const char* subkey, const char* name, double defaultValue) {
    return ReadExact(root, subkey, name, defaultValue);
}

DWORD QueryRegDword(HKEY key, const char* name, DWORD defaultValue) {
    DWORD value;
    return QueryExact(key, name, &value) ? value : defaultValue;
}

double QueryRegDouble(HKEY key, const char* name, double defaultValue) {
    double value;
    return QueryExact(key, name, &value) ? value : defaultValue;
}

BOOL WriteRegDword(HKEY root, const char* subkey, const char* name, DWORD value) {
    return WriteValue(root, subkey, name, REG_DWORD, &value, sizeof(value));
}

BOOL WriteRegDouble(HKEY root, const char* subkey, const char* name, double value) {
    return WriteValue(root, subkey, name, REG_BINARY, &value, sizeof(value));
}

BOOL WriteRegStringW(HKEY root, const wchar_t* subkey, const wchar_t* name, const wchar_t* text) {
    if (text == nullptr) {
        return FALSE;
    }
    VtRegKey key;
    if (RegCreateKeyExW(root, subkey, 0, nullptr, 0, KEY_WRITE, nullptr, key.Out(), nullptr) !=
        ERROR_SUCCESS) {
        return FALSE;
    }
    DWORD size = (DWORD)((wcslen(text) + 1) * sizeof(wchar_t));
    return RegSetValueExW(key.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), size) ==
           ERROR_SUCCESS;
}

DWORD MigrateRegDword(HKEY key, const char* oldName, const char* newName, HKEY root,
                      const char* subkey, DWORD defaultValue, HRESULT* result) {
    HRESULT hr = S_OK;
    DWORD value = defaultValue;
    if (QueryExact(key, newName, &value)) {
        if (RegQueryValueExA(key, oldName, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
            hr = DeleteValue(root, subkey, oldName);
        }
    } else if (QueryExact(key, oldName, &value)) {
        VtRegKey writable;
        LONG e = RegOpenKeyExA(root, subkey, 0, KEY_WRITE, writable.Out());
        if (e == ERROR_SUCCESS) {
            e = RegSetValueExA(writable.Get(), newName, 0, REG_DWORD,
                               reinterpret_cast<const BYTE*>(&value), sizeof(value));
        }
        // Deleted only once it stands under its new name.
        if (e == ERROR_SUCCESS) {
            e = RegDeleteValueA(writable.Get(), oldName);
        }
        hr = HResultFromWin32Error((DWORD)e);
    }
    if (result != nullptr) {
        *result = hr;
    }
    return value;
}
