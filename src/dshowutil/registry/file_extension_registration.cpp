#include "dshowutil/registry/file_extension_registration.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "atl/handles.h"
#include "buffers/buffer.h"
#include "dshowutil/registry/extension_list.h"
#include "dshowutil/media/guid_text.h"

namespace {

constexpr char kPlayerTypes[] = "SOFTWARE\\Microsoft\\MediaPlayer\\Player\\Extensions\\Types";
constexpr char kPlayerDescriptions[] =
    "SOFTWARE\\Microsoft\\MediaPlayer\\Player\\Extensions\\Descriptions";
constexpr char kPlayerMuiDescriptions[] =
    "SOFTWARE\\Microsoft\\MediaPlayer\\Player\\Extensions\\MUIDescriptions";
constexpr char kPlayerRuntime[] = "SOFTWARE\\Microsoft\\Multimedia\\WMPlayer\\Extensions";
constexpr char kShellExFormat[] = "%s\\ShellEx\\{BB2E617C-0920-11d1-9A0B-00C04FC2D6C1}";
constexpr char kShellExHandler[] = "{c5a40261-cd64-4ccf-84cb-c394da41d590}";
constexpr DWORD kPlayerRuntimeFlags = 7;
constexpr DWORD kPlayerPermissions = 15;
constexpr int kKeyNameSize = 300;
constexpr int kNumberNameSize = 11;

LONG SetString(HKEY key, const char* name, const char* text) {
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                          (DWORD)std::strlen(text) + 1);
}

LONG SetDword(HKEY key, const char* name, DWORD value) {
    return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                          sizeof(value));
}

// The decimal number a value name spells, or -1 when it is not all digits.
int64_t NameNumber(const char* name) {
    if (name[0] == '\0') {
        return -1;
    }
    int64_t n = 0;
    for (const char* p = name; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') {
            return -1;
        }
        n = n * 10 + (*p - '0');
        if (n > 0xFFFFFFFFLL) {
            return -1;  // no DWORD: another program's name, not a list number
        }
    }
    return n;
}

struct ListScan {
    bool listed = false;
    int64_t highest = 0;  // highest number among the value names; 0 for none
};

// Walks every value of the player's type list with buffers as large as its largest
// name and data, so that no entry is skipped.
bool ScanTypeList(HKEY types, const char* extension, ListScan* scan) {
    DWORD maxName = 0, maxData = 0;
    if (RegQueryInfoKeyA(types, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         &maxName, &maxData, nullptr, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    CBuffer name;
    CBuffer data;
    if (maxName >= 0x7FFFFFFF || maxData >= 0x7FFFFFFF || !name.Reserve((int)maxName + 1) ||
        !data.Reserve((int)maxData + 1)) {
        return false;
    }
    for (DWORD i = 0;; ++i) {
        DWORD nameSize = maxName + 1;
        DWORD dataSize = maxData;
        DWORD type = 0;
        LONG e = RegEnumValueA(types, i, reinterpret_cast<char*>(name.m_pData), &nameSize, nullptr,
                               &type, data.m_pData, &dataSize);
        if (e != ERROR_SUCCESS) {
            return true;
        }
        data.m_pData[dataSize <= maxData ? dataSize : maxData] = '\0';
        // An entry of its own names the extension; "*.rvx" does not name ".rv".
        if (type == REG_SZ &&
            ExtensionListNames(reinterpret_cast<char*>(data.m_pData), extension)) {
            scan->listed = true;
        }
        int64_t n = NameNumber(reinterpret_cast<char*>(name.m_pData));
        if (n > scan->highest) {
            scan->highest = n;
        }
    }
}

bool ValueExists(const char* keyName, const char* valueName) {
    VtRegKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyName, 0, KEY_READ, key.Out()) != ERROR_SUCCESS) {
        return false;
    }
    return RegQueryValueExA(key.Get(), valueName, nullptr, nullptr, nullptr, nullptr) ==
           ERROR_SUCCESS;
}

void WriteListValue(const char* keyName, const char* valueName, const char* text) {
    VtRegKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyName, 0, KEY_ALL_ACCESS, key.Out()) == ERROR_SUCCESS) {
        SetString(key.Get(), valueName, text);
    }
}

void RegisterWithPlayerLists(const ExtensionRecord& record) {
    ListScan scan;
    {
        VtRegKey types;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kPlayerTypes, 0, KEY_ALL_ACCESS, types.Out()) !=
                ERROR_SUCCESS ||
            !ScanTypeList(types.Get(), record.extension, &scan) || scan.listed) {
            return;
        }
    }
    // One past the highest, and past any number another program already took in one
    // of the three lists.
    char number[kNumberNameSize];
    bool found = false;
    for (int64_t n = scan.highest + 1; n <= 0xFFFFFFFFLL && !found; ++n) {
        std::snprintf(number, sizeof(number), "%lld", (long long)n);
        found = !ValueExists(kPlayerTypes, number) && !ValueExists(kPlayerDescriptions, number) &&
                !ValueExists(kPlayerMuiDescriptions, number);
    }
    // With the largest number taken there is none left to add under.
    if (!found) {
        return;
    }
    WriteListValue(kPlayerTypes, number, record.typeList);
    WriteListValue(kPlayerDescriptions, number, record.description);
    WriteListValue(kPlayerMuiDescriptions, number, record.muiDescription);
}

void RegisterWithPlayerRuntime(const char* extension) {
    VtRegKey parent;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kPlayerRuntime, 0, KEY_ALL_ACCESS, parent.Out()) !=
        ERROR_SUCCESS) {
        return;
    }
    VtRegKey key;
    if (RegCreateKeyExA(parent.Get(), extension, 0, nullptr, 0, KEY_WRITE, nullptr, key.Out(),
                        nullptr) == ERROR_SUCCESS) {
        SetDword(key.Get(), "Runtime", kPlayerRuntimeFlags);
        SetDword(key.Get(), "Permissions", kPlayerPermissions);
    }
}

void RegisterShellExtension(const char* extension) {
    char name[kKeyNameSize];
    if (std::snprintf(name, sizeof(name), kShellExFormat, extension) >= (int)sizeof(name)) {
        return;
    }
    VtRegKey key;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, name, 0, nullptr, 0, KEY_WRITE, nullptr, key.Out(),
                        nullptr) == ERROR_SUCCESS) {
        RegSetValueExA(key.Get(), nullptr, 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(kShellExHandler), sizeof(kShellExHandler));
    }
}

LONG RegisterOne(const ExtensionRecord& record, const char* major, const char* subtype,
                 const char* source) {
    if (record.extension == nullptr || record.description == nullptr ||
        record.muiDescription == nullptr || record.typeList == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    // The extension names one key below each parent: empty, or with a reverse solidus
    // (which no file name holds), it names the parents themselves or other keys.
    if (record.extension[0] == '\0' || std::strchr(record.extension, '\\') != nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    char name[kKeyNameSize];
    if (std::snprintf(name, sizeof(name), "Media Type\\Extensions\\%s", record.extension) >=
        (int)sizeof(name)) {
        return ERROR_INVALID_PARAMETER;
    }
    {
        VtRegKey key;
        LONG e = RegCreateKeyExA(HKEY_CLASSES_ROOT, name, 0, nullptr, 0, KEY_WRITE, nullptr,
                                 key.Out(), nullptr);
        if (e == ERROR_SUCCESS) {
            e = SetString(key.Get(), "Source Filter", source);
        }
        if (e == ERROR_SUCCESS) {
            e = SetString(key.Get(), "Media Type", major);
        }
        if (e != ERROR_SUCCESS) {
            return e;
        }
        SetString(key.Get(), "Subtype", subtype);
    }
    RegisterWithPlayerLists(record);
    RegisterWithPlayerRuntime(record.extension);
    RegisterShellExtension(record.extension);
    return ERROR_SUCCESS;
}

}  // namespace

LONG RegisterFileExtension(const ExtensionRecord* records, int count, const GUID* major,
                           const GUID* subtype, const GUID* source) {
    if (records == nullptr || count <= 0) {
        return ERROR_SUCCESS;
    }
    if (major == nullptr || subtype == nullptr || source == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    char majorText[kGuidTextSize], subtypeText[kGuidTextSize], sourceText[kGuidTextSize];
    FormatGuid(majorText, major);
    FormatGuid(subtypeText, subtype);
    FormatGuid(sourceText, source);
    LONG result = ERROR_SUCCESS;
    for (int i = 0; i < count; ++i) {
        result = RegisterOne(records[i], majorText, subtypeText, sourceText);
    }
    return result;
}
