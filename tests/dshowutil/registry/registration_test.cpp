// Source-filter and file-extension registration in the private Wine prefix. Each test
// starts with none of the keys it writes, and the prefix has no player lists (Wine
// makes only "SOFTWARE\Microsoft\Multimedia\WMPlayer\Extensions"); the fixture removes
// what a test left.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <string>

#include "dshowutil/registry/file_extension_registration.h"
#include "dshowutil/registry/source_filter_registration.h"

namespace {

const GUID kMajor = {0x5be2e0a1, 0x1b7e, 0x4c57, {0x9a, 0x36, 0x3d, 0x52, 0x0b, 0x8e, 0x61, 0x07}};
const GUID kSubtype = {
    0x1c0e9f34, 0x7d21, 0x4f0a, {0x8b, 0x55, 0xa2, 0x6e, 0x13, 0x9c, 0x40, 0xd8}};
const GUID kSource = {0xa2b4c6d8, 0x0e1f, 0x4a3b, {0x8c, 0x5d, 0x6e, 0x7f, 0x80, 0x91, 0xa2, 0xb3}};
const char kMajorKey[] = "Media Type\\{5BE2E0A1-1B7E-4C57-9A36-3D520B8E6107}";
const char kTypeKey[] =
    "Media Type\\{5BE2E0A1-1B7E-4C57-9A36-3D520B8E6107}\\{1C0E9F34-7D21-4F0A-8B55-A26E139C40D8}";
const char kSourceText[] = "{A2B4C6D8-0E1F-4A3B-8C5D-6E7F8091A2B3}";
const char kPlayer[] = "SOFTWARE\\Microsoft\\MediaPlayer\\Player";
const char kTypes[] = "SOFTWARE\\Microsoft\\MediaPlayer\\Player\\Extensions\\Types";
const char kDescriptions[] = "SOFTWARE\\Microsoft\\MediaPlayer\\Player\\Extensions\\Descriptions";
const char kMuiDescriptions[] =
    "SOFTWARE\\Microsoft\\MediaPlayer\\Player\\Extensions\\MUIDescriptions";
const char kRuntime[] = "SOFTWARE\\Microsoft\\Multimedia\\WMPlayer\\Extensions";

using Values = std::map<std::string, std::string>;

// Every value of a key, REG_DWORD as "#n", read with the platform's own calls; empty
// when the key is missing.
Values ValuesOf(HKEY root, const char* path, bool* exists = nullptr) {
    Values out;
    HKEY key;
    bool open = RegOpenKeyExA(root, path, 0, KEY_READ, &key) == ERROR_SUCCESS;
    if (exists != nullptr) {
        *exists = open;
    }
    if (!open) {
        return out;
    }
    for (DWORD i = 0;; ++i) {
        char name[256];
        BYTE data[2048];
        DWORD nameSize = sizeof(name), dataSize = sizeof(data), type = 0;
        if (RegEnumValueA(key, i, name, &nameSize, nullptr, &type, data, &dataSize) !=
            ERROR_SUCCESS) {
            break;
        }
        if (type == REG_DWORD) {
            out[name] = "#" + std::to_string(*reinterpret_cast<DWORD*>(data));
        } else {
            out[name] = std::string(reinterpret_cast<char*>(data));
        }
    }
    RegCloseKey(key);
    return out;
}

void SetValue(HKEY root, const char* path, const char* name, const char* text) {
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
    ASSERT_EQ(ERROR_SUCCESS,
              RegSetValueExA(key, name, 0, REG_SZ, (const BYTE*)text, (DWORD)strlen(text) + 1));
    RegCloseKey(key);
}

void Clean() {
    RegDeleteTreeA(HKEY_CLASSES_ROOT, kMajorKey);
    RegDeleteTreeA(HKEY_CLASSES_ROOT, "Media Type\\Extensions\\.vtx1");
    RegDeleteTreeA(HKEY_CLASSES_ROOT, "Media Type\\Extensions\\.vtx2");
    RegDeleteTreeA(HKEY_CLASSES_ROOT, "Media Type\\Extensions\\.vtx1x");
    RegDeleteTreeA(HKEY_CLASSES_ROOT, ".vtx1x");
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, (std::string(kRuntime) + "\\.vtx1x").c_str());
    RegDeleteTreeA(HKEY_CLASSES_ROOT, ".vtx1");
    RegDeleteTreeA(HKEY_CLASSES_ROOT, ".vtx2");
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kPlayer);
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, (std::string(kRuntime) + "\\.vtx1").c_str());
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, (std::string(kRuntime) + "\\.vtx2").c_str());
}

class RegistrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clean();
        bool exists = true;
        ValuesOf(HKEY_LOCAL_MACHINE, kTypes, &exists);
        ASSERT_FALSE(exists);
    }
    void TearDown() override { Clean(); }
};

TEST_F(RegistrationTest, UsageCountsUpAndDown) {
    HKEY key = nullptr;
    ASSERT_EQ(S_OK, RegisterMediaTypeSource(&kMajor, &kSubtype, &kSource, &key));
    ASSERT_NE(nullptr, key);
    RegCloseKey(key);
    EXPECT_EQ((Values{{"Usage Count", "#1"}, {"Source Filter", kSourceText}}),
              ValuesOf(HKEY_CLASSES_ROOT, kTypeKey));
    ASSERT_EQ(S_OK, RegisterMediaTypeSource(&kMajor, &kSubtype, &kSource, &key));
    RegCloseKey(key);
    EXPECT_EQ("#2", ValuesOf(HKEY_CLASSES_ROOT, kTypeKey)["Usage Count"]);

    SetValue(HKEY_CLASSES_ROOT, (std::string(kTypeKey) + "\\below").c_str(), "x", "y");
    EXPECT_EQ(S_OK, UnregisterMediaTypeSource(&kMajor, &kSubtype));
    EXPECT_EQ("#1", ValuesOf(HKEY_CLASSES_ROOT, kTypeKey)["Usage Count"]);
    EXPECT_EQ(S_OK, UnregisterMediaTypeSource(&kMajor, &kSubtype));
    bool exists = true;
    ValuesOf(HKEY_CLASSES_ROOT, kTypeKey, &exists);
    EXPECT_FALSE(exists) << "the key goes with everything below it";
    EXPECT_EQ((HRESULT)0x80070002, UnregisterMediaTypeSource(&kMajor, &kSubtype));

    // A key without a count counts as one registration.
    SetValue(HKEY_CLASSES_ROOT, kTypeKey, "Source Filter", "{old}");
    ASSERT_EQ(S_OK, RegisterMediaTypeSource(&kMajor, &kSubtype, &kSource, &key));
    RegCloseKey(key);
    EXPECT_EQ((Values{{"Usage Count", "#2"}, {"Source Filter", kSourceText}}),
              ValuesOf(HKEY_CLASSES_ROOT, kTypeKey));

    HKEY opened = (HKEY)1;
    EXPECT_EQ(S_OK, OpenMediaTypeKey(&kMajor, &kSubtype, &opened));
    ASSERT_NE(nullptr, opened);
    RegCloseKey(opened);
    RegDeleteTreeA(HKEY_CLASSES_ROOT, kMajorKey);
    EXPECT_EQ((HRESULT)0x80070002, OpenMediaTypeKey(&kMajor, &kSubtype, &opened));
    EXPECT_EQ(nullptr, opened);
}

TEST_F(RegistrationTest, SourceFilterValue) {
    EXPECT_TRUE(WriteSourceFilterValue(
        L"Media "
        L"Type\\{5BE2E0A1-1B7E-4C57-9A36-3D520B8E6107}\\{1C0E9F34-7D21-4F0A-8B55-A26E139C40D8}",
        &kSource));
    EXPECT_EQ((Values{{"Source Filter", kSourceText}}), ValuesOf(HKEY_CLASSES_ROOT, kTypeKey));
}

const ExtensionRecord kRecords[] = {
    {"Vorn clip", "@vorn.dll,-101", "video/x-vorn;.vtx1", ".vtx1"},
    {"Vorn clip 2", "@vorn.dll,-102", ".vtx2", ".vtx2"},
};

TEST_F(RegistrationTest, ExtensionsWithoutThePlayerLists) {
    EXPECT_EQ(ERROR_SUCCESS, RegisterFileExtension(kRecords, 1, &kMajor, &kSubtype, &kSource));
    EXPECT_EQ((Values{{"Source Filter", kSourceText},
                      {"Media Type", "{5BE2E0A1-1B7E-4C57-9A36-3D520B8E6107}"},
                      {"Subtype", "{1C0E9F34-7D21-4F0A-8B55-A26E139C40D8}"}}),
              ValuesOf(HKEY_CLASSES_ROOT, "Media Type\\Extensions\\.vtx1"));
    EXPECT_EQ((Values{{"Runtime", "#7"}, {"Permissions", "#15"}}),
              ValuesOf(HKEY_LOCAL_MACHINE, (std::string(kRuntime) + "\\.vtx1").c_str()));
    EXPECT_EQ(
        (Values{{"", "{c5a40261-cd64-4ccf-84cb-c394da41d590}"}}),
        ValuesOf(HKEY_CLASSES_ROOT, ".vtx1\\ShellEx\\{BB2E617C-0920-11d1-9A0B-00C04FC2D6C1}"));
    bool exists = true;
    ValuesOf(HKEY_LOCAL_MACHINE, kTypes, &exists);
    EXPECT_FALSE(exists);
    EXPECT_EQ(ERROR_SUCCESS, RegisterFileExtension(kRecords, 0, &kMajor, &kSubtype, &kSource));
}

TEST_F(RegistrationTest, PlayerListsTakeTheNextFreeNumber) {
    // 1 to 7, not in order, with a long entry past 256 bytes in the middle of the
    // enumeration, which a scan with 256-byte buffers would stop at.
    const std::string longList(600, 'z');
    SetValue(HKEY_LOCAL_MACHINE, kTypes, "7", ".aaa");
    SetValue(HKEY_LOCAL_MACHINE, kTypes, "3", longList.c_str());
    SetValue(HKEY_LOCAL_MACHINE, kTypes, "1", ".bbb");
    SetValue(HKEY_LOCAL_MACHINE, kDescriptions, "7", "aaa");
    // Another program's description already holds 8.
    SetValue(HKEY_LOCAL_MACHINE, kDescriptions, "8", "theirs");
    SetValue(HKEY_LOCAL_MACHINE, kMuiDescriptions, "7", "aaa");
    EXPECT_EQ(ERROR_SUCCESS, RegisterFileExtension(kRecords, 2, &kMajor, &kSubtype, &kSource));
    Values types = ValuesOf(HKEY_LOCAL_MACHINE, kTypes);
    EXPECT_EQ("video/x-vorn;.vtx1", types["9"]);
    EXPECT_EQ(".vtx2", types["10"]);
    EXPECT_EQ(5u, types.size());
    Values descriptions = ValuesOf(HKEY_LOCAL_MACHINE, kDescriptions);
    EXPECT_EQ("theirs", descriptions["8"]);
    EXPECT_EQ("Vorn clip", descriptions["9"]);
    EXPECT_EQ("Vorn clip 2", descriptions["10"]);
    EXPECT_EQ("@vorn.dll,-101", ValuesOf(HKEY_LOCAL_MACHINE, kMuiDescriptions)["9"]);

    // Named already: the lists stay as they are.
    EXPECT_EQ(ERROR_SUCCESS, RegisterFileExtension(kRecords + 1, 1, &kMajor, &kSubtype, &kSource));
    EXPECT_EQ(types.size(), ValuesOf(HKEY_LOCAL_MACHINE, kTypes).size());

    // A long extension entry hidden behind the long value is still found.
    SetValue(HKEY_LOCAL_MACHINE, kTypes, "3", (longList + ";.vtx3").c_str());
    const ExtensionRecord third = {"three", "@vorn.dll,-103", ".vtx3", ".vtx3"};
    EXPECT_EQ(ERROR_SUCCESS, RegisterFileExtension(&third, 1, &kMajor, &kSubtype, &kSource));
    EXPECT_EQ(types.size(), ValuesOf(HKEY_LOCAL_MACHINE, kTypes).size());
    RegDeleteTreeA(HKEY_CLASSES_ROOT, "Media Type\\Extensions\\.vtx3");
    RegDeleteTreeA(HKEY_CLASSES_ROOT, ".vtx3");
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, (std::string(kRuntime) + "\\.vtx3").c_str());
}

TEST_F(RegistrationTest, PlayerListNumbersBeyondTheLastFreeOneAddNothing) {
    struct Case {
        const char* name;
        const char* taken;      // the list's one value name
        const char* newNumber;  // NULL: nothing is added to any list
    };
    const Case kCases[] = {
        // 99999999999 is no DWORD, so not a list number: the list counts as empty.
        {"a name past the largest DWORD", "99999999999", "1"},
        // 4294967295 = 0xFFFFFFFF: no number is left after it.
        {"the largest DWORD taken", "4294967295", nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Clean();
        SetValue(HKEY_LOCAL_MACHINE, kTypes, c.taken, ".ccc");
        for (const char* list : {kDescriptions, kMuiDescriptions}) {
            HKEY key;
            ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, list, 0, nullptr, 0,
                                                     KEY_ALL_ACCESS, nullptr, &key, nullptr));
            RegCloseKey(key);
        }
        EXPECT_EQ(ERROR_SUCCESS, RegisterFileExtension(kRecords, 1, &kMajor, &kSubtype, &kSource));
        Values types = ValuesOf(HKEY_LOCAL_MACHINE, kTypes);
        Values descriptions = ValuesOf(HKEY_LOCAL_MACHINE, kDescriptions);
        Values mui = ValuesOf(HKEY_LOCAL_MACHINE, kMuiDescriptions);
        EXPECT_EQ(".ccc", types[c.taken]);
        if (c.newNumber == nullptr) {
            EXPECT_EQ(1u, types.size());
            EXPECT_TRUE(descriptions.empty());
            EXPECT_TRUE(mui.empty());
        } else {
            EXPECT_EQ(2u, types.size());
            EXPECT_EQ("video/x-vorn;.vtx1", types[c.newNumber]);
            EXPECT_EQ("Vorn clip", descriptions[c.newNumber]);
            EXPECT_EQ("@vorn.dll,-101", mui[c.newNumber]);
            EXPECT_EQ(1u, descriptions.size());
        }
    }
}

void CreateKey(HKEY root, const char* path) {
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
    RegCloseKey(key);
}

// ".vtx1x" lists "*.vtx1x", which holds the text ".vtx1" but is no entry of it: the
// second record still gets its number in all three lists.
TEST_F(RegistrationTest, AListedExtensionIsAWholeEntry) {
    for (const char* list : {kTypes, kDescriptions, kMuiDescriptions}) {
        CreateKey(HKEY_LOCAL_MACHINE, list);
    }
    const ExtensionRecord records[] = {
        {"Vorn long", "@vorn.dll,-103", "*.vtx1x", ".vtx1x"},
        kRecords[0],
    };
    EXPECT_EQ(ERROR_SUCCESS, RegisterFileExtension(records, 2, &kMajor, &kSubtype, &kSource));
    EXPECT_EQ((Values{{"1", "*.vtx1x"}, {"2", "video/x-vorn;.vtx1"}}),
              ValuesOf(HKEY_LOCAL_MACHINE, kTypes));
    EXPECT_EQ((Values{{"1", "Vorn long"}, {"2", "Vorn clip"}}),
              ValuesOf(HKEY_LOCAL_MACHINE, kDescriptions));
    EXPECT_EQ((Values{{"1", "@vorn.dll,-103"}, {"2", "@vorn.dll,-101"}}),
              ValuesOf(HKEY_LOCAL_MACHINE, kMuiDescriptions));
}

// An extension names one key below the lists' parents: an empty one, or one of a
// reverse solidus, names the parents themselves. It is refused, and nothing is written.
TEST_F(RegistrationTest, AnExtensionThatNamesNoKeyOfItsOwnIsRefused) {
    for (const char* list : {kTypes, kDescriptions, kMuiDescriptions}) {
        CreateKey(HKEY_LOCAL_MACHINE, list);
    }
    const Values extensionsBefore = ValuesOf(HKEY_CLASSES_ROOT, "Media Type\\Extensions");
    const Values runtimeBefore = ValuesOf(HKEY_LOCAL_MACHINE, kRuntime);
    for (const char* extension : {"", "\\"}) {
        SCOPED_TRACE(extension);
        const ExtensionRecord record = {"nothing", "@vorn.dll,-104", "*.", extension};
        EXPECT_EQ(ERROR_INVALID_PARAMETER,
                  RegisterFileExtension(&record, 1, &kMajor, &kSubtype, &kSource));
        EXPECT_EQ(extensionsBefore, ValuesOf(HKEY_CLASSES_ROOT, "Media Type\\Extensions"));
        EXPECT_EQ(runtimeBefore, ValuesOf(HKEY_LOCAL_MACHINE, kRuntime));
        for (const char* list : {kTypes, kDescriptions, kMuiDescriptions}) {
            EXPECT_TRUE(ValuesOf(HKEY_LOCAL_MACHINE, list).empty()) << list;
        }
        bool exists = true;
        ValuesOf(HKEY_CLASSES_ROOT, "ShellEx\\{BB2E617C-0920-11d1-9A0B-00C04FC2D6C1}", &exists);
        EXPECT_FALSE(exists);
        // What a failing run wrote must not stay in the prefix for the runs after it.
        for (const char* name : {"Source Filter", "Media Type", "Subtype"}) {
            RegDeleteKeyValueA(HKEY_CLASSES_ROOT, "Media Type\\Extensions", name);
        }
        for (const char* name : {"Runtime", "Permissions"}) {
            RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, kRuntime, name);
        }
        RegDeleteTreeA(HKEY_CLASSES_ROOT, "ShellEx");
    }
}

}  // namespace
