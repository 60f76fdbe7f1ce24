// The INI and registry back ends: texts bounded by the caller's room, conversions that
// fail, the section rewritten once, reads that create nothing.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "atl/bstr.h"
#include "persist/ini_persistence.h"
#include "persist/reg_persistence.h"
#include "persist/reg_values.h"
#include "persist/typed_value_text.h"
#include "settings_object.h"

using persist_test::FileText;
using persist_test::FreshPath;
using persist_test::Ref;
using persist_test::WriteText;

namespace {

// Calls Read and Write of the two back ends directly, with typed, text and binary kinds, and
// checks both the HRESULT and what was left in the caller's buffer or in the store. Init binds an
// object to its file and section, or to its registry key, before the first Read or Write. What the
// INI back end wrote is looked at through GetPrivateProfileStringA and as raw text, so that the
// writer is not judged by its own reader alone. The registry tests share kKey under
// HKEY_CURRENT_USER, which their fixture deletes before and after each test. The last test takes
// the text conversions alone, without a store.
const char kKey[] = "Software\\Vorn Tests\\backends";

TEST(IniBackend, Reads) {
    const std::string path = FreshPath("reads.ini");
    const std::string longText(300, 'L');
    WriteText(path, "[S]\nCount=42\nBad=abc\nEmpty=\nLong=" + longText + "\n");
    Ref<CNXIniFilePersistence> ini;
    ASSERT_EQ(ini->Init(path.c_str(), "S"), S_OK);
    LONG n = 0;
    EXPECT_EQ(ini->Read(&n, 4, "Count", kValueTyped, VT_I4), S_OK);
    EXPECT_EQ(n, 42);
    // n gets a value of its own, so that the check after the failed conversion shows it untouched
    // and not the 42 of the read before.
    n = 7;
    EXPECT_EQ(ini->Read(&n, 4, "Bad", kValueTyped, VT_I4), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(n, 7);
    // A typed read answers E_FAIL both for a missing key and for an empty value. A text read of
    // the same missing key succeeds with an empty string, so a caller cannot learn from it that
    // the key is absent.
    EXPECT_EQ(ini->Read(&n, 4, "Missing", kValueTyped, VT_I4), E_FAIL);
    EXPECT_EQ(ini->Read(&n, 4, "Empty", kValueTyped, VT_I4), E_FAIL);
    char text[16];
    EXPECT_EQ(ini->Read(text, sizeof(text), "Missing", kValueText, VT_EMPTY), S_OK);
    EXPECT_STREQ(text, "");
    // A value longer than the room is refused, not cut; with room enough it reads whole.
    std::memset(text, 'x', sizeof(text));
    EXPECT_EQ(ini->Read(text, sizeof(text), "Long", kValueText, VT_EMPTY),
              HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(text[0], 'x');
    char room[512];
    EXPECT_EQ(ini->Read(room, sizeof(room), "Long", kValueText, VT_EMPTY), S_OK);
    EXPECT_EQ(std::string(room), longText);
    // The 300 characters need 301 bytes with their terminator: room for 301 is just enough, 300 is
    // one short and refused.
    char exact[301];
    EXPECT_EQ(ini->Read(exact, 301, "Long", kValueText, VT_EMPTY), S_OK);
    EXPECT_EQ(ini->Read(exact, 300, "Long", kValueText, VT_EMPTY),
              HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
    BYTE block[4];
    EXPECT_EQ(ini->Read(block, 4, "Count", kValueBinary, VT_EMPTY), E_NOTIMPL);
    // The size has to fit the type: 12 bytes for a VT_I4, which has 4, are refused although the
    // key and its text are good.
    EXPECT_EQ(ini->Read(&n, 12, "Count", kValueTyped, VT_I4), E_INVALIDARG);
}

TEST(IniBackend, FirstWriteReplacesTheSection) {
    const std::string path = FreshPath("writes.ini");
    WriteText(path, "[S]\nOld=1\nOther=2\n[T]\nKeep=3\n");
    {
        // The block ends the back end's life before the file is examined, so the checks below see
        // what is left once the object is gone.
        Ref<CNXIniFilePersistence> ini;
        ASSERT_EQ(ini->Init(path.c_str(), "S"), S_OK);
        const LONG five = 5;
        EXPECT_EQ(ini->Write(&five, 4, "A", kValueTyped, VT_I4), S_OK);
        EXPECT_EQ(ini->Write("", 0, "E", kValueText, VT_EMPTY), S_OK);
        EXPECT_EQ(ini->Write("text", 0, "B", kValueText, VT_EMPTY), S_OK);
        // An empty text and an empty typed string differ. The text write of E above succeeds and
        // leaves the key with nothing after its '='; the VT_BSTR write answers E_FAIL and leaves
        // no key Z. For VT_BSTR the caller passes the address of the BSTR variable and the size of
        // the pointer, not the characters.
        BSTR empty = SysAllocString(L"");
        EXPECT_EQ(ini->Write(&empty, sizeof(empty), "Z", kValueTyped, VT_BSTR), E_FAIL);
        SysFreeString(empty);
        EXPECT_EQ(ini->Write("x", 1, "Y", kValueBinary, VT_EMPTY), E_NOTIMPL);
        const double d = 1.5;
        EXPECT_EQ(ini->Write(&d, 8, "W", kValueTyped, VT_UNKNOWN), DISP_E_BADVARTYPE);
    }
    char value[16];
    // The function returns the characters copied without the terminator. 4 is the length of the
    // default, "gone" or "none", and so means that the key is not there; 0 for E means that the
    // key is there and empty, since a missing one would give the default's 4. The 1 for Keep shows
    // that the other section survived.
    EXPECT_EQ(GetPrivateProfileStringA("S", "Old", "gone", value, sizeof(value), path.c_str()), 4u);
    EXPECT_EQ(GetPrivateProfileStringA("S", "A", "", value, sizeof(value), path.c_str()), 1u);
    EXPECT_STREQ(value, "5");
    EXPECT_EQ(GetPrivateProfileStringA("S", "E", "none", value, sizeof(value), path.c_str()), 0u);
    EXPECT_EQ(GetPrivateProfileStringA("S", "Z", "none", value, sizeof(value), path.c_str()), 4u);
    EXPECT_EQ(GetPrivateProfileStringA("T", "Keep", "", value, sizeof(value), path.c_str()), 1u);
    const std::string text = FileText(path);
    EXPECT_EQ(text.find("Old"), std::string::npos);
    EXPECT_NE(text.find("E="), std::string::npos);
}

// Keys, sections and values that would make lines of their own are refused, and the
// file holds nothing of them. A refused key or section changes nothing; a refused value
// comes after the first Write's clearing of the section, as every failing value does.
TEST(IniBackend, NothingInjectsALine) {
    struct Case {
        const char* name;
        const char* section;
        const char* key;
        const char* value;
    };
    // Written raw, these texts would be read as something else: the key "a=b" with the value "1"
    // would make the line a=b=1, which is a key a with the value b=1.
    const Case kCases[] = {
        {"'=' in the key", "S", "a=b", "1"},
        {"a section in the key", "S", "[x]", "1"},
        {"a section after blanks in the key", "S", "  [x", "1"},
        {"CR LF in the key", "S", "k\r\nGain=999", "1"},
        {"LF in the key", "S", "k\nGain=999", "1"},
        {"CR in the key", "S", "k\rGain=999", "1"},
        {"CR LF in the section", "S\r\nGain=999", "k", "1"},
        {"LF in the section", "S\n[T]", "k", "1"},
        {"CR LF in the value", "S", "k", "x\r\nGain=999"},
        {"LF in the value", "S", "k", "x\nGain=999"},
        {"CR in the value", "S", "k", "x\r"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string path = FreshPath("inject.ini");
        // The file is written anew for each case, because a case with a refused value leaves the
        // section cleared.
        WriteText(path, "[S]\nGain=1\n");
        {
            Ref<CNXIniFilePersistence> ini;
            ASSERT_EQ(ini->Init(path.c_str(), c.section), S_OK);
            EXPECT_EQ(ini->Write(c.value, 0, c.key, kValueText, VT_EMPTY), E_INVALIDARG);
            // A typed value's text goes the same way.
            VtBstr text;
            text.AssignNarrow(c.value, CP_ACP);
            BSTR s = text.Get();
            EXPECT_EQ(ini->Write(&s, sizeof(s), c.key, kValueTyped, VT_BSTR), E_INVALIDARG);
        }
        // True for the three rows with a bad value, which have section S and key k. There the
        // first Write has already cleared the section when the value is refused, so Gain reads as
        // the default "none". In the other rows Gain must still be 1, neither cleared nor turned
        // into 999.
        const bool valueCase = std::strcmp(c.key, "k") == 0 && std::strcmp(c.section, "S") == 0;
        char value[16];
        GetPrivateProfileStringA("S", "Gain", "none", value, sizeof(value), path.c_str());
        EXPECT_STREQ(value, valueCase ? "none" : "1");
        EXPECT_EQ(GetPrivateProfileStringA("S", "z", "none", value, sizeof(value), path.c_str()),
                  4u);
        // T and x are the sections named inside the refused section and key texts. 4 is the length
        // of the default "none", so no key k is found in either.
        EXPECT_EQ(GetPrivateProfileStringA("T", "k", "none", value, sizeof(value), path.c_str()),
                  4u);
        EXPECT_EQ(GetPrivateProfileStringA("x", "k", "none", value, sizeof(value), path.c_str()),
                  4u);
    }
}

// Values read back as written: blanks and quotes at either end, '=' and brackets.
TEST(IniBackend, ValuesReadBackAsWritten) {
    // A profile read drops blanks around a value and one pair of quotes around it, so " lead" or
    // "\"q\"" written bare would come back as lead and q. The position in the list gives the key,
    // from k0 on, and the search for k14 at the end of the test counts on a=b being the fifteenth
    // value: one inserted before it shifts that number.
    const char* const kValues[] = {" lead",         "trail ", "  ",        "\"q\"",     "'q'",
                                   "\"q",           "q\"",    "\"",        "'",         "\"\"",
                                   "\"a\" b \"c\"", "\ttab",  "x\x0B",     "\x0Cx",     "a=b",
                                   "[s]",           "x ;c",   "\xA0x\xA0", "\xE9t\xE9", ""};
    const std::string path = FreshPath("values.ini");
    {
        Ref<CNXIniFilePersistence> ini;
        ASSERT_EQ(ini->Init(path.c_str(), "S"), S_OK);
        int i = 0;
        for (const char* value : kValues) {
            const std::string key = "k" + std::to_string(i++);
            // The size is 0 for every value and the whole text still reads back, so a text's
            // length is taken from its terminator.
            EXPECT_EQ(ini->Write(value, 0, key.c_str(), kValueText, VT_EMPTY), S_OK);
        }
    }
    // A second object reads after the first is gone, so its answers come from the file and not
    // from anything the writer kept.
    Ref<CNXIniFilePersistence> ini;
    ASSERT_EQ(ini->Init(path.c_str(), "S"), S_OK);
    int i = 0;
    for (const char* value : kValues) {
        SCOPED_TRACE(testing::PrintToString(value));
        const std::string key = "k" + std::to_string(i++);
        char back[32] = {};
        EXPECT_EQ(ini->Read(back, sizeof(back), key.c_str(), kValueText, VT_EMPTY), S_OK);
        EXPECT_EQ(std::string(back), value);
    }
    // A value that needs no quotes is written as it is.
    EXPECT_NE(FileText(path).find("k14=a=b"), std::string::npos);
}

// Files written before: a value in quotes reads without them, blanks around a value are
// not part of it, as the profile functions have always read them.
TEST(IniBackend, OldFilesReadAsBefore) {
    const std::string path = FreshPath("old.ini");
    WriteText(path, "[S]\nq=\"quoted\"\ns=  spaced  \nn=  7\n");
    Ref<CNXIniFilePersistence> ini;
    ASSERT_EQ(ini->Init(path.c_str(), "S"), S_OK);
    char text[16];
    EXPECT_EQ(ini->Read(text, sizeof(text), "q", kValueText, VT_EMPTY), S_OK);
    EXPECT_STREQ(text, "quoted");
    EXPECT_EQ(ini->Read(text, sizeof(text), "s", kValueText, VT_EMPTY), S_OK);
    EXPECT_STREQ(text, "spaced");
    LONG n = 0;
    // A typed read sees the text without its blanks too: "  7" converts to 7.
    EXPECT_EQ(ini->Read(&n, 4, "n", kValueTyped, VT_I4), S_OK);
    EXPECT_EQ(n, 7);
}

// Deletes the key with all below it on both sides of a test, so that leftovers of a run that broke
// off do not count. The key is often absent at that point, and the result of the deletion is not
// looked at.
class RegistryBackend : public ::testing::Test {
protected:
    void SetUp() override { RegDeleteTreeA(HKEY_CURRENT_USER, kKey); }
    void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, kKey); }
    bool KeyExists() { return persist_test::KeyExists(HKEY_CURRENT_USER, kKey); }
};

TEST_F(RegistryBackend, ReadsCreateNothing) {
    Ref<CNXRegReadablePersistence> reg;
    ASSERT_EQ(reg->Init(HKEY_CURRENT_USER, kKey), S_OK);
    LONG n = 0;
    char text[8];
    BYTE block[4];
    EXPECT_EQ(reg->Read(&n, 4, "Count", kValueTyped, VT_I4), E_FAIL);
    // Unlike the INI back end, this one answers E_FAIL for the text of a missing value, not S_OK
    // with an empty string.
    EXPECT_EQ(reg->Read(text, 8, "Name", kValueText, VT_EMPTY), E_FAIL);
    EXPECT_EQ(reg->Read(block, 4, "Blob", kValueBinary, VT_EMPTY), E_FAIL);
    EXPECT_FALSE(KeyExists());
    // The pointer starts out as something other than null, so the check below shows that the
    // failing call itself sets it to null.
    BYTE* data = reinterpret_cast<BYTE*>(1);
    DWORD size = 9;
    EXPECT_FALSE(RegReadBinaryAlloc(HKEY_CURRENT_USER, kKey, "Blob", &data, &size));
    EXPECT_EQ(data, nullptr);
    EXPECT_FALSE(KeyExists());
}

TEST_F(RegistryBackend, ValuesOfTheWrongKind) {
    const DWORD dword = 3;
    const BYTE three[3] = {1, 2, 3};
    const char longText[] = "a text longer than the room";
    ASSERT_EQ(RegSetKeyValueA(HKEY_CURRENT_USER, kKey, "Dword", REG_DWORD, &dword, 4),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetKeyValueA(HKEY_CURRENT_USER, kKey, "Three", REG_BINARY, three, 3),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetKeyValueA(HKEY_CURRENT_USER, kKey, "Long", REG_SZ, longText, sizeof(longText)),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetKeyValueA(HKEY_CURRENT_USER, kKey, "Word", REG_SZ, "abc", 4), ERROR_SUCCESS);
    // Stored without its terminator: read up to the value's length.
    ASSERT_EQ(RegSetKeyValueA(HKEY_CURRENT_USER, kKey, "Bare", REG_SZ, "xyz", 3), ERROR_SUCCESS);
    Ref<CNXRegReadablePersistence> reg;
    ASSERT_EQ(reg->Init(HKEY_CURRENT_USER, kKey), S_OK);
    char text[8];
    std::memset(text, 'x', sizeof(text));
    EXPECT_EQ(reg->Read(text, 8, "Dword", kValueText, VT_EMPTY), E_FAIL);
    // The text takes 28 bytes with its terminator and the room is 8. This has an error of its own,
    // apart from the E_FAIL for a value that is no text at all.
    EXPECT_EQ(reg->Read(text, 8, "Long", kValueText, VT_EMPTY),
              HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(text[0], 'x');
    // The buffer was filled with 'x' above, so the terminator after xyz must come from the read.
    EXPECT_EQ(reg->Read(text, 8, "Bare", kValueText, VT_EMPTY), S_OK);
    EXPECT_STREQ(text, "xyz");
    BYTE four[4] = {9, 9, 9, 9};
    // A binary value has to fill the room exactly: the 3 stored bytes fail with room for 4 as well
    // as for 2, and only 3 succeeds. A partial copy would show as a 1 in place of the first 9.
    EXPECT_EQ(reg->Read(four, 4, "Three", kValueBinary, VT_EMPTY), E_FAIL);
    EXPECT_EQ(reg->Read(four, 2, "Three", kValueBinary, VT_EMPTY), E_FAIL);
    EXPECT_EQ(four[0], 9);
    EXPECT_EQ(reg->Read(four, 3, "Three", kValueBinary, VT_EMPTY), S_OK);
    EXPECT_EQ(four[2], 3);
    LONG n = 77;
    EXPECT_EQ(reg->Read(&n, 4, "Word", kValueTyped, VT_I4), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(n, 77);
}

TEST_F(RegistryBackend, TypedValuesAsText) {
    Ref<CNXRegReadablePersistence> reg;
    ASSERT_EQ(reg->Init(HKEY_CURRENT_USER, kKey), S_OK);
    const LONG answer = 42;
    ASSERT_EQ(reg->Write(&answer, 4, "Answer", kValueTyped, VT_I4), S_OK);
    char stored[8] = {};
    DWORD type = 0;
    DWORD size = sizeof(stored);
    // Read past the back end and with RRF_RT_ANY, which lets every type through, so that the
    // stored type itself can be checked: the LONG 42 is kept as the REG_SZ text "42".
    ASSERT_EQ(RegGetValueA(HKEY_CURRENT_USER, kKey, "Answer", RRF_RT_ANY, &type, stored, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_STREQ(stored, "42");
    LONG back = 0;
    EXPECT_EQ(reg->Read(&back, 4, "Answer", kValueTyped, VT_I4), S_OK);
    EXPECT_EQ(back, 42);
    // A VT_BSTR value read back is a new string of the caller's.
    BSTR s = nullptr;
    EXPECT_EQ(reg->Read(&s, sizeof(s), "Answer", kValueTyped, VT_BSTR), S_OK);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::wstring(s), L"42");
    SysFreeString(s);
    EXPECT_EQ(reg->Write("", 0, "EmptyText", kValueText, VT_EMPTY), S_OK);
    char text[4] = "zz";
    EXPECT_EQ(reg->Read(text, 4, "EmptyText", kValueText, VT_EMPTY), S_OK);
    EXPECT_STREQ(text, "");
    // The kind is a bare 9 in place of one of the kValue constants; the value and its type are
    // those that were accepted above, so the E_FAIL comes from the kind.
    EXPECT_EQ(reg->Write(&answer, 4, "K", 9, VT_I4), E_FAIL);
}

TEST(TypedValueText, Conversions) {
    const LONG five = 5;
    // The text is a new BSTR that the caller frees. The way back takes the address of the BSTR
    // variable.
    BSTR text = TypedValueToText(&five, 4, VT_I4);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::wstring(text), L"5");
    LONG back = 0;
    EXPECT_EQ(TextToTypedValue(&text, &back, 4, VT_I4), S_OK);
    EXPECT_EQ(back, 5);
    SysFreeString(text);
    BSTR none = nullptr;
    // A null BSTR has no text, and the answer is null rather than an empty string.
    EXPECT_EQ(TypedValueToText(&none, sizeof(none), VT_BSTR), nullptr);
    double d = 3.0;
    EXPECT_EQ(AnsiTextToTypedValue("x1", &d, 8, VT_R8), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(d, 3.0);
    EXPECT_EQ(AnsiTextToTypedValue("0.25", &d, 8, VT_R8), S_OK);
    EXPECT_EQ(d, 0.25);
    // The text "1" would convert, so these two refusals come from the arguments: 9 bytes for a
    // double of 8, and a type without a text conversion.
    EXPECT_EQ(AnsiTextToTypedValue("1", &d, 9, VT_R8), E_INVALIDARG);
    EXPECT_EQ(AnsiTextToTypedValue("1", &d, 8, VT_VARIANT), DISP_E_BADVARTYPE);
}

}  // namespace
