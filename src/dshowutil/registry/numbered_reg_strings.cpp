#include "dshowutil/registry/numbered_reg_strings.h"

#include <cstdio>
#include <cstring>

#include "buffers/buffer.h"
#include "buffers/last_error.h"
#include "dshowutil/registry/extension_list.h"

namespace {

// The registry's longest value name, and room for a decimal DWORD.
constexpr int kValueNameSize = 16383 + 1;
constexpr int kNumberNameSize = 11;

void NumberName(char (&name)[kNumberNameSize], DWORD n) {
    std::snprintf(name, sizeof(name), "%lu", (unsigned long)n);
}

bool QueryTypeAndSize(HKEY key, DWORD n, DWORD* type, DWORD* size) {
    char name[kNumberNameSize];
    NumberName(name, n);
    return RegQueryValueExA(key, name, nullptr, type, nullptr, size) == ERROR_SUCCESS;
}

}  // namespace

BOOL FindNumberedRegString(HKEY key, const char* text, int length, DWORD* index) {
    if (text == nullptr || index == nullptr || length < 0) {
        return FALSE;
    }
    *index = 0;
    CBuffer data;
    DWORD wanted = (DWORD)length + 1;
    for (DWORD n = 0;; ++n) {
        *index = n;
        DWORD type = 0, size = 0;
        if (!QueryTypeAndSize(key, n, &type, &size)) {
            return FALSE;
        }
        if (type != REG_SZ || size != wanted) {
            continue;
        }
        if (!data.Reserve((int)wanted)) {
            return FALSE;
        }
        char name[kNumberNameSize];
        NumberName(name, n);
        DWORD read = wanted;
        if (RegQueryValueExA(key, name, nullptr, &type, data.m_pData, &read) != ERROR_SUCCESS) {
            return FALSE;
        }
        // Within the data's length: the stored text need not end in a NUL, and then it
        // is not this text.
        if (read == wanted && std::memcmp(data.m_pData, text, (size_t)length) == 0 &&
            data.m_pData[length] == '\0') {
            return TRUE;
        }
    }
}

HRESULT AddNumberedRegString(HKEY key, const char* text) {
    if (text == nullptr) {
        return E_POINTER;
    }
    DWORD index;
    int length = (int)std::strlen(text);
    if (FindNumberedRegString(key, text, length, &index)) {
        return S_OK;
    }
    char name[kNumberNameSize];
    NumberName(name, index);
    return HResultFromWin32Error((DWORD)RegSetValueExA(
        key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), (DWORD)length + 1));
}

HRESULT RemoveNumberedRegString(HKEY key, const char* text) {
    if (text == nullptr) {
        return E_POINTER;
    }
    DWORD k;
    if (!FindNumberedRegString(key, text, (int)std::strlen(text), &k)) {
        return S_OK;
    }
    char name[kNumberNameSize];
    NumberName(name, k);
    LONG e = RegDeleteValueA(key, name);
    if (e != ERROR_SUCCESS) {
        return HResultFromWin32Error((DWORD)e);
    }
    CBuffer data;
    for (DWORD m = k + 1;; ++m) {
        DWORD type = 0, size = 0;
        // An empty value moves like any other; a size past what a buffer can hold is
        // no value that can be read.
        if (!QueryTypeAndSize(key, m, &type, &size) || size >= 0x7FFFFFFF ||
            !data.Reserve((int)size)) {
            break;
        }
        NumberName(name, m);
        DWORD read = size;
        if (RegQueryValueExA(key, name, nullptr, &type, data.m_pData, &read) != ERROR_SUCCESS) {
            break;
        }
        char lower[kNumberNameSize];
        NumberName(lower, m - 1);
        e = RegSetValueExA(key, lower, 0, type, data.m_pData, read);
        if (e != ERROR_SUCCESS) {
            return HResultFromWin32Error((DWORD)e);
        }
        // Left undeleted, the value would stand twice in the list.
        e = RegDeleteValueA(key, name);
        if (e != ERROR_SUCCESS) {
            return HResultFromWin32Error((DWORD)e);
        }
    }
    return S_OK;
}

HRESULT RemoveMatchingRegValues(HKEY key, const char* const* texts, int count) {
    CBuffer name;
    if (!name.Reserve(kValueNameSize)) {
        return E_OUTOFMEMORY;
    }
    CBuffer data;
    for (DWORD index = 0;;) {
        DWORD nameSize = kValueNameSize;
        DWORD type = 0, size = 0;
        if (RegEnumValueA(key, index, reinterpret_cast<char*>(name.m_pData), &nameSize, nullptr,
                          &type, nullptr, &size) != ERROR_SUCCESS) {
            return S_OK;
        }
        bool matches = false;
        // size + 1: the stored text is terminated here whether or not it holds its NUL.
        if (type == REG_SZ && size < 0x7FFFFFFF && data.Reserve((int)size + 1)) {
            nameSize = kValueNameSize;
            DWORD read = size;
            if (RegEnumValueA(key, index, reinterpret_cast<char*>(name.m_pData), &nameSize, nullptr,
                              &type, data.m_pData, &read) == ERROR_SUCCESS &&
                read <= size) {
                data.m_pData[read] = '\0';
                // Whole entries: another program's "*.r" is not our "*.rv", and its
                // "*.rm;*.rv" names more than ours.
                matches =
                    ExtensionListWithin(reinterpret_cast<const char*>(data.m_pData), texts, count);
            }
        }
        if (matches &&
            RegDeleteValueA(key, reinterpret_cast<char*>(name.m_pData)) == ERROR_SUCCESS) {
            continue;  // the next value moved into this index
        }
        ++index;
    }
}
