// Typed values and numbered lists in the private Wine prefix: each test starts from an
// empty key of its own under HKEY_CURRENT_USER and checks the keys and values left behind.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "dshowutil/registry/numbered_reg_strings.h"
#include "dshowutil/registry/registry_values.h"
#include "registry_fixture.h"

namespace {

using dshowutil_test::kRegistryRoot;
using dshowutil_test::RegistryTest;
using dshowutil_test::StoredValues;
using dshowutil_test::StringValues;

TEST_F(RegistryTest, TypedValues) {
    const std::string sub = std::string(kRegistryRoot);
    SetString("abc", "abc");  // 4 bytes with the NUL: read as a number
    const ULONGLONG q = 5;
    RegSetValueExA(key_, "qword", 0, REG_QWORD, (const BYTE*)&q, sizeof(q));
    SetDword("dword", 42);
    EXPECT_EQ(0x00636261u, ReadRegDword(HKEY_CURRENT_USER, sub.c_str(), "abc", 7));
    EXPECT_EQ(7u, ReadRegDword(HKEY_CURRENT_USER, sub.c_str(), "qword", 7));
    EXPECT_EQ(7u, ReadRegDword(HKEY_CURRENT_USER, sub.c_str(), "missing", 7));
    EXPECT_EQ(7u, ReadRegDword(HKEY_CURRENT_USER, "Software\\VornNoSuchKey", "dword", 7));
    EXPECT_EQ(42u, QueryRegDword(key_, "dword", 7));
    double fromQword;
    std::memcpy(&fromQword, &q, sizeof(fromQword));
    EXPECT_EQ(fromQword, QueryRegDouble(key_, "qword", 1.5));  // 8 bytes of whatever type
    EXPECT_TRUE(WriteRegDouble(HKEY_CURRENT_USER, (sub + "\\new").c_str(), "d", 2.25));
    EXPECT_EQ(2.25, ReadRegDouble(HKEY_CURRENT_USER, (sub + "\\new").c_str(), "d", 0));
    EXPECT_EQ(1.5, ReadRegDouble(HKEY_CURRENT_USER, sub.c_str(), "dword", 1.5));
    EXPECT_TRUE(WriteRegDword(HKEY_CURRENT_USER, sub.c_str(), "w", 9));
    EXPECT_EQ(9u, QueryRegDword(key_, "w", 0));
    EXPECT_TRUE(
        WriteRegStringW(HKEY_CURRENT_USER, L"Software\\VornRegistryTests", L"s", L"h\u00e9"));
    WCHAR back[8] = {};
    DWORD size = sizeof(back), type = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(key_, L"s", nullptr, &type, (BYTE*)back, &size));
    EXPECT_EQ((DWORD)REG_SZ, type);
    EXPECT_EQ(6u, size);
    EXPECT_STREQ(L"h\u00e9", back);
    // A failed value write is a failure: the registry refuses a value name longer than
    // 16383 characters.
    const std::string longName(20000, 'n');
    EXPECT_FALSE(WriteRegDword(HKEY_CURRENT_USER, sub.c_str(), longName.c_str(), 1));
    EXPECT_FALSE(WriteRegDouble(HKEY_CURRENT_USER, sub.c_str(), longName.c_str(), 1.0));
    EXPECT_EQ(9u, QueryRegDword(key_, "w", 0));
}

TEST_F(RegistryTest, MigrateRegDword) {
    SetDword("old", 5);
    EXPECT_EQ(5u, MigrateRegDword(key_, "old", "new", HKEY_CURRENT_USER, kRegistryRoot, 1));
    EXPECT_EQ(5u, QueryRegDword(key_, "new", 0));
    EXPECT_EQ(0u, QueryRegDword(key_, "old", 0));
    SetDword("old", 6);
    EXPECT_EQ(5u, MigrateRegDword(key_, "old", "new", HKEY_CURRENT_USER, kRegistryRoot, 1));
    EXPECT_EQ(0u, QueryRegDword(key_, "old", 0));
    RegDeleteValueA(key_, "new");
    HRESULT hr = E_FAIL;
    EXPECT_EQ(1u, MigrateRegDword(key_, "old", "new", HKEY_CURRENT_USER, kRegistryRoot, 1, &hr));
    EXPECT_EQ(S_OK, hr);
    EXPECT_TRUE(StringValues(key_).empty());
    SetDword("old", 7);
    EXPECT_EQ(7u, MigrateRegDword(key_, "old", "new", HKEY_CURRENT_USER, kRegistryRoot, 1, &hr));
    EXPECT_EQ(S_OK, hr);
    EXPECT_EQ((std::map<std::string, std::string>{{"new", "<other>"}}), StringValues(key_));
}

// The registry refuses a value name of 16384 characters (the longest is 16383): the
// value stays under its old name, and the failure is answered.
TEST_F(RegistryTest, MigrateRegDwordKeepsTheValueWhenTheNewNameCannotBeWritten) {
    SetDword("old", 5);
    const std::string tooLong(16384, 'n');
    HRESULT hr = S_OK;
    EXPECT_EQ(5u, MigrateRegDword(key_, "old", tooLong.c_str(), HKEY_CURRENT_USER, kRegistryRoot, 1,
                                  &hr));
    EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
    EXPECT_EQ(5u, QueryRegDword(key_, "old", 0));
    EXPECT_EQ(1u, StoredValues(key_).size());
    // Without a writable key nothing moves either.
    EXPECT_EQ(5u, MigrateRegDword(key_, "old", "new", HKEY_CURRENT_USER, "Software\\VornNoSuchKey",
                                  1, &hr));
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), hr);
    EXPECT_EQ(5u, QueryRegDword(key_, "old", 0));
}

TEST_F(RegistryTest, NumberedLists) {
    using Values = std::map<std::string, std::string>;
    EXPECT_EQ(S_OK, AddNumberedRegString(key_, "abc"));
    EXPECT_EQ((Values{{"0", "abc"}}), StringValues(key_));
    EXPECT_EQ(S_OK, AddNumberedRegString(key_, "abc"));
    EXPECT_EQ(S_OK, AddNumberedRegString(key_, "de"));
    EXPECT_EQ(S_OK, AddNumberedRegString(key_, "fgh"));
    EXPECT_EQ((Values{{"0", "abc"}, {"1", "de"}, {"2", "fgh"}}), StringValues(key_));
    DWORD index = 99;
    EXPECT_TRUE(FindNumberedRegString(key_, "fgh", 3, &index));
    EXPECT_EQ(2u, index);
    EXPECT_FALSE(FindNumberedRegString(key_, "fg", 2, &index));
    EXPECT_EQ(3u, index);
    EXPECT_EQ(S_OK, RemoveNumberedRegString(key_, "abc"));
    EXPECT_EQ((Values{{"0", "de"}, {"1", "fgh"}}), StringValues(key_));
    EXPECT_EQ(S_OK, RemoveNumberedRegString(key_, "zzz"));
    // Data of the right size without its NUL is read within its length, and is not the
    // text that it begins with.
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key_, "2", 0, REG_SZ, (const BYTE*)"xyzw", 4));
    EXPECT_FALSE(FindNumberedRegString(key_, "xyz", 3, &index));
    EXPECT_EQ(3u, index);
}

// An empty value (0 bytes) behind the removed string moves down like any other, and so
// does everything after it, whether it comes first or after a value that was moved.
TEST_F(RegistryTest, NumberedListShiftsAnEmptyValue) {
    using Stored = std::map<std::string, std::pair<DWORD, std::string>>;
    const std::pair<DWORD, std::string> kEmpty = {REG_SZ, std::string()};
    const std::pair<DWORD, std::string> kDe = {REG_SZ, std::string("de\0", 3)};
    const std::pair<DWORD, std::string> kFgh = {REG_SZ, std::string("fgh\0", 4)};
    struct Case {
        const char* name;
        Stored before;
        Stored after;
    };
    const std::pair<DWORD, std::string> kAbc = {REG_SZ, std::string("abc\0", 4)};
    const Case kCases[] = {
        {"empty first", {{"0", kAbc}, {"1", kEmpty}, {"2", kDe}}, {{"0", kEmpty}, {"1", kDe}}},
        {"empty after a moved value",
         {{"0", kAbc}, {"1", kDe}, {"2", kEmpty}, {"3", kFgh}},
         {{"0", kDe}, {"1", kEmpty}, {"2", kFgh}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        for (const auto& v : c.before) {
            ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key_, v.first.c_str(), 0, v.second.first,
                                                    (const BYTE*)v.second.second.data(),
                                                    (DWORD)v.second.second.size()));
        }
        EXPECT_EQ(S_OK, RemoveNumberedRegString(key_, "abc"));
        EXPECT_EQ(c.after, StoredValues(key_));
        for (const auto& v : StoredValues(key_)) {
            RegDeleteValueA(key_, v.first.c_str());
        }
    }
}

// RegDeleteValueA of this program, made to fail for one value name while a test holds it.
// The code under test reaches the platform through the program's import table, so the
// entry there is what is replaced.
extern "C" LONG(WINAPI* g_importedRegDeleteValueA)(HKEY,
                                                   LPCSTR) __asm__("__imp__RegDeleteValueA@8");

class FailingValueDelete {
public:
    explicit FailingValueDelete(const char* name) : m_original(g_importedRegDeleteValueA) {
        s_failing = name;
        s_original = m_original;
        Swap(&Fail);
    }
    ~FailingValueDelete() { Swap(m_original); }
    FailingValueDelete(const FailingValueDelete&) = delete;
    FailingValueDelete& operator=(const FailingValueDelete&) = delete;

private:
    using Fn = LONG(WINAPI*)(HKEY, LPCSTR);
    static LONG WINAPI Fail(HKEY key, LPCSTR name) {
        return name != nullptr && std::strcmp(name, s_failing) == 0 ? ERROR_ACCESS_DENIED
                                                                    : s_original(key, name);
    }
    static void Swap(Fn fn) {
        DWORD old = 0;
        VirtualProtect(&g_importedRegDeleteValueA, sizeof(Fn), PAGE_READWRITE, &old);
        g_importedRegDeleteValueA = fn;
        VirtualProtect(&g_importedRegDeleteValueA, sizeof(Fn), old, &old);
    }
    static const char* s_failing;
    static Fn s_original;
    const Fn m_original;
};
const char* FailingValueDelete::s_failing = nullptr;
FailingValueDelete::Fn FailingValueDelete::s_original = nullptr;

// A value moved down whose old number cannot be deleted is reported: it now stands under
// both numbers.
TEST_F(RegistryTest, NumberedListReportsAFailedDeleteOfAMovedValue) {
    SetString("0", "abc");
    SetString("1", "de");
    SetString("2", "fgh");
    HRESULT hr;
    {
        FailingValueDelete failing("2");
        hr = RemoveNumberedRegString(key_, "abc");
    }
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), hr);
    using Values = std::map<std::string, std::string>;
    EXPECT_EQ((Values{{"0", "de"}, {"1", "fgh"}, {"2", "fgh"}}), StringValues(key_));
}

TEST_F(RegistryTest, RemoveMatchingRegValues) {
    SetString("a", "*.xyz");
    SetString("b", "xyz");
    SetString("c", "*.abc");
    SetString("d", ".xyz;.q");  // names another type too
    SetString("e", ".xyz;;*.xyz;");
    SetString("empty", "");
    SetString("semicolons", ";;");
    SetDword("n", 1);
    ASSERT_EQ(ERROR_SUCCESS,
              RegSetValueExA(key_, "unterminated", 0, REG_SZ, (const BYTE*)"*.xyz", 5));
    ASSERT_EQ(ERROR_SUCCESS,
              RegSetValueExA(key_, "longer unterminated", 0, REG_SZ, (const BYTE*)"x.xyz", 5));
    const char* const texts[] = {".xyz"};
    EXPECT_EQ(S_OK, RemoveMatchingRegValues(key_, texts, 1));
    using Values = std::map<std::string, std::string>;
    EXPECT_EQ((Values{{"c", "*.abc"},
                      {"d", ".xyz;.q"},
                      {"empty", ""},
                      {"semicolons", ";;"},
                      {"n", "<other>"},
                      {"longer unterminated", "x.xyz"}}),
              StringValues(key_));
}

// Removing our own entry from the player's type list leaves another program's entries
// alone, which its descriptions under the same numbers still describe.
TEST_F(RegistryTest, RemoveMatchingRegValuesComparesWholeEntries) {
    SetString("8", "*.rv");
    SetString("9", "*.r");
    SetString("10", "*.rm;*.rv");
    SetString("11", "*.rvx");
    SetString("12", "*.rv;*.rvs");
    const char* const texts[] = {"*.rv", nullptr, "*.rvs"};
    EXPECT_EQ(S_OK, RemoveMatchingRegValues(key_, texts, 3));
    using Values = std::map<std::string, std::string>;
    EXPECT_EQ((Values{{"9", "*.r"}, {"10", "*.rm;*.rv"}, {"11", "*.rvx"}}), StringValues(key_));
}

}  // namespace
