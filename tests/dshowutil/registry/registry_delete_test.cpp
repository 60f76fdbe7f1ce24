// Deleting registry keys in the private Wine prefix, with names in more than one code
// page: each test starts from an empty key of its own under HKEY_CURRENT_USER.
#include <gtest/gtest.h>

#include <windows.h>

#include <cwchar>
#include <string>

#include "dshowutil/registry/registry_delete.h"
#include "registry_fixture.h"

namespace {

using dshowutil_test::KeyExists;
using dshowutil_test::KeyExistsW;
using dshowutil_test::kRegistryRoot;
using dshowutil_test::RegistryTest;

TEST_F(RegistryTest, RecursiveDeleteKey) {
    Create("tree\\a\\deep\\deeper");
    Create("tree\\b");
    Create("tree\\c\\x");
    Create("sibling");
    EXPECT_EQ(S_OK, RecursiveDeleteKey(key_, "tree"));
    EXPECT_FALSE(KeyExists(key_, "tree"));
    EXPECT_TRUE(KeyExists(key_, "sibling"));
    EXPECT_EQ((HRESULT)0x80070002, RecursiveDeleteKey(key_, "tree"));
    // An empty or missing name would name the parent: everything under it would go.
    EXPECT_EQ(E_INVALIDARG, RecursiveDeleteKey(key_, ""));
    EXPECT_EQ(E_INVALIDARG, RecursiveDeleteKey(key_, nullptr));
    EXPECT_EQ(E_INVALIDARG, RecursiveDeleteKeyW(L""));
    EXPECT_TRUE(KeyExists(key_, "sibling"));
    // A key with a child is not deleted by the plain form.
    Create("parent\\child");
    EXPECT_NE(S_OK, DeleteRegKey(key_, "parent"));
    EXPECT_EQ(S_OK, DeleteRegKey(key_, "parent\\child"));
    EXPECT_EQ(S_OK, DeleteRegKey(key_, "parent"));
}

TEST_F(RegistryTest, RecursiveDeleteKeyWUnderClassesRoot) {
    HKEY k;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CLASSES_ROOT, "VornRegistryTests\\x\\y", 0,
                                             nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr));
    RegCloseKey(k);
    EXPECT_EQ(S_OK, RecursiveDeleteKeyW(L"VornRegistryTests"));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "VornRegistryTests"));
}

// A fullwidth reverse solidus (U+FF3C) has no place in code page 1252, whose best fit
// for it is the backslash: converted so, the name would reach the key "x" below and delete it.
TEST_F(RegistryTest, RecursiveDeleteKeyWRefusesANameTheCodePageCannotHold) {
    if (GetACP() != 1252) {
        GTEST_SKIP() << "the case is made for code page 1252; this one is " << GetACP();
    }
    char bestFit[4] = {};
    ASSERT_EQ(
        2, WideCharToMultiByte(1252, 0, L"\xFF3C", 2, bestFit, sizeof(bestFit), nullptr, nullptr));
    if (bestFit[0] != '\\') {
        GTEST_SKIP() << "code page 1252 here has no best fit of U+FF3C to '\\'";
    }
    HKEY k;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CLASSES_ROOT, "VornRegistryTests\\x", 0, nullptr,
                                             0, KEY_ALL_ACCESS, nullptr, &k, nullptr));
    RegCloseKey(k);
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_NO_UNICODE_TRANSLATION),
              RecursiveDeleteKeyW(L"VornRegistryTests\xFF3Cx"));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "VornRegistryTests\\x"));
    RegDeleteTreeA(HKEY_CLASSES_ROOT, "VornRegistryTests");
}

TEST_F(RegistryTest, DeleteMachineAndUserKey) {
    const char kPath[] = "Software\\VornRegistryTests\\both";
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        HKEY k;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(root, "Software\\VornRegistryTests\\both\\x", 0,
                                                 nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr));
        RegCloseKey(k);
    }
    EXPECT_EQ(S_OK, DeleteMachineAndUserKey(kPath));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kPath));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kPath));
    // Only the second result counts: the machine key is gone already, the user key too.
    EXPECT_EQ((HRESULT)0x80070002, DeleteMachineAndUserKey(kPath));
    EXPECT_EQ(E_INVALIDARG, DeleteMachineAndUserKey(""));
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kRegistryRoot);
}

void CreateW(HKEY root, const std::wstring& path) {
    HKEY k;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                             nullptr, &k, nullptr));
    RegCloseKey(k);
}

void SetStringW(HKEY root, const std::wstring& path, const wchar_t* name, const wchar_t* text) {
    HKEY k;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                             nullptr, &k, nullptr));
    LONG e = RegSetValueExW(k, name, 0, REG_SZ, (const BYTE*)text,
                            (DWORD)((wcslen(text) + 1) * sizeof(wchar_t)));
    RegCloseKey(k);
    ASSERT_EQ(ERROR_SUCCESS, e);
}

std::wstring StringValueW(HKEY root, const std::wstring& path, const wchar_t* name) {
    wchar_t text[64] = {};
    DWORD size = sizeof(text) - sizeof(wchar_t);
    if (RegGetValueW(root, path.c_str(), name, RRF_RT_REG_SZ, nullptr, text, &size) !=
        ERROR_SUCCESS) {
        return L"<missing>";
    }
    return text;
}

// The same two bytes name two keys: 0x93 0xFA is U+65E5 in code page 932 and U+201C
// U+00FA in code page 1252.
const wchar_t kJapaneseName[] = L"\u65E5";
const wchar_t kWesternName[] = L"\u201C\u00FA";
const char kBothNames[] = "\x93\xFA";

// A thread that reads narrow names in Japanese (code page 932) in a process whose code
// page stays 1252, for the life of the object.
class JapaneseThreadLocale {
public:
    JapaneseThreadLocale() : m_old(GetThreadLocale()) {
        SetThreadLocale(MAKELCID(MAKELANGID(LANG_JAPANESE, SUBLANG_JAPANESE_JAPAN), SORT_DEFAULT));
    }
    ~JapaneseThreadLocale() { SetThreadLocale(m_old); }
    JapaneseThreadLocale(const JapaneseThreadLocale&) = delete;
    JapaneseThreadLocale& operator=(const JapaneseThreadLocale&) = delete;

    // Whether the process and the thread read kBothNames as the two different names.
    static bool CodePagesDiffer() {
        wchar_t thread[4] = {};
        wchar_t process[4] = {};
        return MultiByteToWideChar(CP_THREAD_ACP, 0, kBothNames, -1, thread, 4) == 2 &&
               MultiByteToWideChar(CP_ACP, 0, kBothNames, -1, process, 4) == 3 &&
               std::wcscmp(thread, kJapaneseName) == 0 && std::wcscmp(process, kWesternName) == 0;
    }

private:
    const LCID m_old;
};

// A narrow name is the thread's: the Japanese key goes with its child, and the key that
// the same bytes name in the process's code page keeps its child and its value.
TEST_F(RegistryTest, RecursiveDeleteKeyReadsTheNameInTheThreadsCodePage) {
    CreateW(key_, std::wstring(kJapaneseName) + L"\\child");
    CreateW(key_, std::wstring(kWesternName) + L"\\its child");
    SetStringW(key_, kWesternName, L"v", L"kept");
    JapaneseThreadLocale japanese;
    if (!JapaneseThreadLocale::CodePagesDiffer()) {
        GTEST_SKIP() << "needs a code-page-1252 process whose thread can read code page 932";
    }
    EXPECT_EQ(S_OK, RecursiveDeleteKey(key_, kBothNames));
    EXPECT_FALSE(KeyExistsW(key_, kJapaneseName));
    EXPECT_TRUE(KeyExistsW(key_, std::wstring(kWesternName) + L"\\its child"));
    EXPECT_EQ(L"kept", StringValueW(key_, kWesternName, L"v"));
    // A lead byte without its trail byte is no name in code page 932; in 1252 it is U+201C.
    CreateW(key_, L"\u201C\\child");
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_NO_UNICODE_TRANSLATION), RecursiveDeleteKey(key_, "\x93"));
    EXPECT_TRUE(KeyExistsW(key_, L"\u201C\\child"));
}

// The UTF-16 form deletes the key it names, not the one its narrow form names in the
// process's code page.
TEST_F(RegistryTest, RecursiveDeleteKeyWDeletesTheKeyItNames) {
    const std::wstring mine = std::wstring(L"VornRegistryTests") + kJapaneseName;
    const std::wstring theirs = std::wstring(L"VornRegistryTests") + kWesternName;
    JapaneseThreadLocale japanese;
    if (!JapaneseThreadLocale::CodePagesDiffer()) {
        GTEST_SKIP() << "needs a code-page-1252 process whose thread can read code page 932";
    }
    CreateW(HKEY_CLASSES_ROOT, mine + L"\\a\\b");
    CreateW(HKEY_CLASSES_ROOT, theirs + L"\\x\\y");
    SetStringW(HKEY_CLASSES_ROOT, theirs + L"\\x", L"v", L"kept");
    EXPECT_EQ(S_OK, RecursiveDeleteKeyW(mine.c_str()));
    EXPECT_FALSE(KeyExistsW(HKEY_CLASSES_ROOT, mine));
    EXPECT_TRUE(KeyExistsW(HKEY_CLASSES_ROOT, theirs + L"\\x\\y"));
    EXPECT_EQ(L"kept", StringValueW(HKEY_CLASSES_ROOT, theirs + L"\\x", L"v"));
    RegDeleteTreeW(HKEY_CLASSES_ROOT, mine.c_str());
    RegDeleteTreeW(HKEY_CLASSES_ROOT, theirs.c_str());
}

// Children named in scripts that the code page has no place for are deleted with the
// rest of the tree, at every depth.
TEST_F(RegistryTest, RecursiveDeleteKeyTakesChildrenOfAnyScript) {
    struct Case {
        const char* name;
        const wchar_t* child;
    };
    const Case kCases[] = {
        {"CJK", L"\u65E5\u672C\u8A9E"},
        {"Greek", L"\u03A9\u03BC\u03AD\u03B3\u03B1"},
        {"emoji (a surrogate pair)", L"clip \U0001F3AC"},
        {"fullwidth reverse solidus", L"a\uFF3Cb"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::wstring child = c.child;
        CreateW(key_, L"tree\\" + child + L"\\" + child + L"\\leaf");
        CreateW(key_, L"tree\\plain\\" + child);
        CreateW(key_, L"sibling");
        EXPECT_EQ(S_OK, RecursiveDeleteKey(key_, "tree"));
        EXPECT_FALSE(KeyExists(key_, "tree"));
        EXPECT_TRUE(KeyExists(key_, "sibling"));
        RegDeleteTreeW(key_, L"tree");
    }
}

}  // namespace
