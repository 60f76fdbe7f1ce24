// Shared by the registry tests in the private Wine prefix: each test starts from an
// empty key of its own under HKEY_CURRENT_USER, and the helpers read back what the code
// under test left with the platform's own calls.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>

namespace dshowutil_test {

constexpr char kRegistryRoot[] = "Software\\VornRegistryTests";

// The values of a key by name as type and stored bytes; an empty value is told from a
// missing one.
inline std::map<std::string, std::pair<DWORD, std::string>> StoredValues(HKEY key) {
    std::map<std::string, std::pair<DWORD, std::string>> out;
    for (DWORD i = 0;; ++i) {
        char name[256];
        BYTE data[1024];
        DWORD nameSize = sizeof(name), dataSize = sizeof(data), type = 0;
        if (RegEnumValueA(key, i, name, &nameSize, nullptr, &type, data, &dataSize) !=
            ERROR_SUCCESS) {
            return out;
        }
        out[name] = {type, std::string((const char*)data, dataSize)};
    }
}

// The REG_SZ values of a key by name as texts (up to their first NUL).
inline std::map<std::string, std::string> StringValues(HKEY key) {
    std::map<std::string, std::string> out;
    for (const auto& v : StoredValues(key)) {
        out[v.first] = v.second.first == REG_SZ ? std::string(v.second.second.c_str()) : "<other>";
    }
    return out;
}

inline bool KeyExists(HKEY root, const char* path) {
    HKEY key;
    if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(key);
    return true;
}

inline bool KeyExistsW(HKEY root, const std::wstring& path) {
    HKEY key;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(key);
    return true;
}

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegDeleteTreeA(HKEY_CURRENT_USER, kRegistryRoot);
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, kRegistryRoot, 0, nullptr, 0,
                                                 KEY_ALL_ACCESS, nullptr, &key_, nullptr));
    }
    void TearDown() override {
        RegCloseKey(key_);
        RegDeleteTreeA(HKEY_CURRENT_USER, kRegistryRoot);
    }
    void Create(const char* path) {
        HKEY k;
        ASSERT_EQ(ERROR_SUCCESS,
                  RegCreateKeyExA(key_, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr));
        RegCloseKey(k);
    }
    void SetString(const char* name, const char* text) {
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key_, name, 0, REG_SZ, (const BYTE*)text,
                                                (DWORD)strlen(text) + 1));
    }
    void SetDword(const char* name, DWORD v) {
        ASSERT_EQ(ERROR_SUCCESS,
                  RegSetValueExA(key_, name, 0, REG_DWORD, (const BYTE*)&v, sizeof(v)));
    }
    HKEY key_ = nullptr;
};

}  // namespace dshowutil_test
