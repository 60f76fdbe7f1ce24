// Registered class names read from the registry, well-formed and hostile values alike.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/import_patch.h"
#include "common/other_thread.h"
#include "trace/clsid_names.h"

namespace {

// A class of the tests' own, registered while a test runs. Wine's HKEY_CLASSES_ROOT
// does not show per-user classes (HKCU\Software\Classes), so it goes there directly.
const GUID kTestClsid = {
    0xe9b1a4a8, 0xfbd6, 0x4608, {0x88, 0x36, 0xef, 0x18, 0x55, 0x80, 0x51, 0x40}};
// Must spell the same class as kTestClsid and the key below: tests write through the key and read
// back through either form.
const wchar_t kTestClsidText[] = L"{E9B1A4A8-FBD6-4608-8836-EF1855805140}";
const wchar_t kTestKey[] = L"CLSID\\{E9B1A4A8-FBD6-4608-8836-EF1855805140}";
// Never registered.
const GUID kMissingClsid = {
    0x0de0c4e2, 0x46c9, 0x4786, {0xa6, 0x53, 0x62, 0x13, 0xe6, 0x25, 0xed, 0x05}};

// CLSID_FilterGraph, which Wine's quartz registers as "Filter Graph".
const GUID kFilterGraphClsid = {
    0xe436ebb3, 0x524f, 0x11ce, {0x9f, 0x53, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};

// Tests write to the real registry under one shared key, so they cannot run at the same time as
// another copy of themselves.
class ClsidNameTest : public ::testing::Test {
protected:
    // Runs after a failed assertion too, so no name leaks into the next test. The result is
    // ignored because some tests never create the key.
    void TearDown() override { RegDeleteKeyW(HKEY_CLASSES_ROOT, kTestKey); }

    // The key's default value as raw bytes of a chosen type.
    void SetDefault(DWORD type, const void* bytes, DWORD size) {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CLASSES_ROOT, kTestKey, 0, nullptr, 0,
                                                 KEY_SET_VALUE, nullptr, &key, nullptr));
        // The null value name selects the key's default value. The bytes are stored as given, with
        // no terminator added, which lets a test store a string that lacks one. The status is kept
        // so that the key is closed before the assertion can return.
        LONG status = RegSetValueExW(key, nullptr, 0, type, static_cast<const BYTE*>(bytes), size);
        RegCloseKey(key);
        ASSERT_EQ(ERROR_SUCCESS, status);
    }
    void SetName(const std::wstring& name) {
        // The size is in bytes and includes the NUL: 15 characters make 16 units, 32 bytes.
        SetDefault(REG_SZ, name.c_str(), static_cast<DWORD>((name.size() + 1) * sizeof(wchar_t)));
    }
};

TEST_F(ClsidNameTest, RegisteredNameIsFound) {
    SetName(L"Vorn Test Class");
    char dst[64] = "untouched";
    ASSERT_TRUE(GuidToFriendlyName(&kTestClsid, dst, sizeof(dst)));
    EXPECT_STREQ("Vorn Test Class", dst);
    // The same class by its text form, which returns a pointer to a buffer that later calls reuse.
    const wchar_t* wide = ClsidToFriendlyName(kTestClsidText);
    ASSERT_NE(nullptr, wide);
    EXPECT_STREQ(L"Vorn Test Class", wide);
}

TEST_F(ClsidNameTest, WineRegistersTheFilterGraph) {
    char dst[64];
    ASSERT_TRUE(GuidToFriendlyName(&kFilterGraphClsid, dst, sizeof(dst)));
    EXPECT_STREQ("Filter Graph", dst);
}

TEST_F(ClsidNameTest, UnregisteredClassLeavesTheBufferAlone) {
    char dst[16] = "untouched";
    EXPECT_FALSE(GuidToFriendlyName(&kMissingClsid, dst, sizeof(dst)));
    EXPECT_STREQ("untouched", dst);
    // The text form reports a missing name as null, having no caller's buffer to leave alone.
    EXPECT_EQ(nullptr, ClsidToFriendlyName(L"{0DE0C4E2-46C9-4786-A653-6213E625ED05}"));
}

TEST_F(ClsidNameTest, NameLongerThanTheCallersBufferIsRefused) {
    SetName(L"Vorn Test Class");  // 15 characters
    // One short: 15 characters need 16 with the NUL. The name is refused whole, not cut to fit,
    // and the 16-byte buffer below takes it exactly.
    char dst[15];
    std::memset(dst, 'x', sizeof(dst));
    EXPECT_FALSE(GuidToFriendlyName(&kTestClsid, dst, sizeof(dst)));
    EXPECT_EQ('x', dst[0]) << "dst untouched";
    char fits[16];
    EXPECT_TRUE(GuidToFriendlyName(&kTestClsid, fits, sizeof(fits)));
    EXPECT_STREQ("Vorn Test Class", fits);
}

struct HostileCase {
    const char* name;
    DWORD type;
    std::wstring text;
    bool withNul;
    bool found;
};

// The buffer holds 260 characters, so 259 plus a NUL is the longest name. A value stored without
// its NUL still needs room for one, hence 259 pass and 260 fail. The REG_DWORD case has the four
// bytes a DWORD should have, and the binary one holds proper terminated text, so both are refused
// for their type alone.
const HostileCase kHostileCases[] = {
    {"259 characters and the NUL fill the buffer", REG_SZ, std::wstring(259, L'a'), true, true},
    {"259 characters without a NUL are terminated", REG_SZ, std::wstring(259, L'b'), false, true},
    {"260 characters without a NUL leave no room for it", REG_SZ, std::wstring(260, L'c'), false,
     false},
    {"260 characters and the NUL are too long", REG_SZ, std::wstring(260, L'd'), true, false},
    {"far too long", REG_SZ, std::wstring(5000, L'e'), true, false},
    {"not a string", REG_DWORD, std::wstring(2, L'\x1234'), false, false},
    {"binary", REG_BINARY, std::wstring(L"Abc"), true, false},
};

TEST_F(ClsidNameTest, HostileValuesAreReadWithinBounds) {
    for (const HostileCase& c : kHostileCases) {
        SCOPED_TRACE(c.name);
        size_t units = c.text.size() + (c.withNul ? 1 : 0);
        // Reading one unit beyond size() is in bounds, since c_str() ends in a NUL.
        SetDefault(c.type, c.text.c_str(), static_cast<DWORD>(units * sizeof(wchar_t)));
        // A guard after the buffer shows any write past its 260 characters.
        struct {
            wchar_t name[kClsidNameChars];
            wchar_t guard[8];
        } area;
        for (wchar_t& g : area.guard)
            g = L'G';
        // The capacity is in characters, not bytes; taken as bytes, it would be wrong by the size
        // of a wchar_t.
        BOOL found = ReadClsidName(kTestClsidText, area.name, kClsidNameChars);
        EXPECT_EQ(c.found, found != FALSE);
        for (wchar_t g : area.guard)
            ASSERT_EQ(L'G', g);
        if (c.found) {
            EXPECT_EQ(c.text, std::wstring(area.name));
        } else {
            EXPECT_EQ(0, area.name[0]) << "a refused value leaves an empty name";
        }
    }
}

// The key opens here and only the query for its value fails, unlike the unregistered class, whose
// key does not open.
TEST_F(ClsidNameTest, KeyWithoutADefaultValueHasNoName) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CLASSES_ROOT, kTestKey, 0, nullptr, 0,
                                             KEY_SET_VALUE, nullptr, &key, nullptr));
    RegCloseKey(key);
    char dst[16] = "untouched";
    EXPECT_FALSE(GuidToFriendlyName(&kTestClsid, dst, sizeof(dst)));
    EXPECT_STREQ("untouched", dst);
}

// The text is 38 + 300 = 338 characters, longer than any class text, yet it begins with one that
// is registered. The name must be refused even though the key exists.
TEST_F(ClsidNameTest, OverlongClassTextOpensNoOtherKey) {
    SetName(L"Vorn Test Class");
    // A text whose key path would not fit: cut, it would name the registered key.
    std::wstring text =
        std::wstring(L"{E9B1A4A8-FBD6-4608-8836-EF1855805140}") + std::wstring(300, L'\\');
    wchar_t name[kClsidNameChars];
    EXPECT_FALSE(ReadClsidName(text.c_str(), name, kClsidNameChars));
}

TEST_F(ClsidNameTest, FriendlyNamesRotateOverFour) {
    SetName(L"First");
    const wchar_t* first = ClsidToFriendlyName(kTestClsidText);
    ASSERT_NE(nullptr, first);
    SetName(L"Later");
    // The first call filled one buffer and these three fill the others, so the first pointer still
    // reads "First". The fifth call comes round to that buffer and overwrites it with "Later".
    // Where the rotation started does not matter.
    for (int i = 0; i < 3; i++)
        ClsidToFriendlyName(kTestClsidText);
    EXPECT_STREQ(L"First", first);
    ClsidToFriendlyName(kTestClsidText);
    EXPECT_STREQ(L"Later", first);
}

// The four buffers are the calling thread's: another thread's names leave them alone.
TEST_F(ClsidNameTest, FriendlyNamesArePerThread) {
    SetName(L"Vorn Test Class");
    const wchar_t* mine = ClsidToFriendlyName(kTestClsidText);
    ASSERT_NE(nullptr, mine);
    vt_test::RunOnAnotherThread([] {
        // Four calls are a full turn, so buffers shared between threads would have lost the first
        // name to "Filter Graph".
        for (int i = 0; i < 4; i++)
            ClsidToFriendlyName(L"{E436EBB3-524F-11CE-9F53-0020AF0BA770}");
    });
    EXPECT_STREQ(L"Vorn Test Class", mine);
}

// RegOpenKeyExW of this executable, with one other reading made on another thread at
// the moment the first caller opens its key: the key path the first caller passed must
// still name its own class.
void* g_pfnRegOpenKeyExW = nullptr;
bool g_bOtherReadDone = false;
std::wstring g_otherName;

typedef LONG(WINAPI* RegOpenKeyExWFn)(HKEY, LPCWSTR, DWORD, REGSAM, PHKEY);

// Signature and calling convention must match RegOpenKeyExW, because callers reach this through
// the patched import.
LONG WINAPI RegOpenKeyExWWithAnotherReading(HKEY root, LPCWSTR path, DWORD options, REGSAM sam,
                                            PHKEY out) {
    if (!g_bOtherReadDone) {
        // Set before the thread starts: its own ReadClsidName comes through this hook too, and
        // would otherwise start another reading, without end.
        g_bOtherReadDone = true;
        vt_test::RunOnAnotherThread([] {
            wchar_t name[kClsidNameChars];
            if (ReadClsidName(L"{E436EBB3-524F-11CE-9F53-0020AF0BA770}", name, kClsidNameChars))
                g_otherName = name;
        });
    }
    // The path is used only now, after the other reading. Had both readings built it in one shared
    // buffer, it would name the filter graph's key by this point. The call goes through the saved
    // pointer because the patched import leads back here.
    return reinterpret_cast<RegOpenKeyExWFn>(g_pfnRegOpenKeyExW)(root, path, options, sam, out);
}

TEST_F(ClsidNameTest, TwoThreadsReadTheirOwnClasses) {
    SetName(L"Vorn Test Class");
    buffers_test::ImportPatch patch("advapi32.dll", "RegOpenKeyExW",
                                    reinterpret_cast<void*>(RegOpenKeyExWWithAnotherReading));
    ASSERT_TRUE(patch.ok());
    // The hook forwards through this pointer, so it must be set before the first reading below.
    g_pfnRegOpenKeyExW = patch.original();
    // Both results are cleared so that a repeated run in the same process makes its other reading
    // again.
    g_bOtherReadDone = false;
    g_otherName.clear();
    wchar_t name[kClsidNameChars];
    ASSERT_TRUE(ReadClsidName(kTestClsidText, name, kClsidNameChars));
    // Shows that the hook ran; without it the two names could be right with no overlap at all.
    EXPECT_TRUE(g_bOtherReadDone);
    EXPECT_STREQ(L"Vorn Test Class", name);
    EXPECT_EQ(L"Filter Graph", g_otherName);
}

}  // namespace
