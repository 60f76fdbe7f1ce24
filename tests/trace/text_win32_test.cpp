// The text helpers that call Win32: wide conversion and printf, VARIANTs, registered
// window messages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "trace/message_names.h"
#include "trace/variant_text.h"
#include "trace/wide_text.h"

namespace {

TEST(WideToNarrow, ConvertsIntoTheCallersBuffer) {
    char dst[16];
    // Success returns the destination itself, so the call can stand directly in an argument list.
    // Each failure below returns null.
    EXPECT_EQ(dst, WideToNarrow(dst, L"Abc", sizeof(dst), CP_ACP));
    EXPECT_STREQ("Abc", dst);
    // Exactly room for the text and its NUL.
    char exact[4];
    // Three characters and the NUL fill all four bytes; a length check that is off by one would
    // reject this.
    EXPECT_EQ(exact, WideToNarrow(exact, L"Abc", sizeof(exact), CP_ACP));
    EXPECT_STREQ("Abc", exact);
}

// With either pointer null the call fails before it writes, so the old text stays.
TEST(WideToNarrow, NullArgumentsTouchNothing) {
    char dst[8] = "keep";
    EXPECT_EQ(nullptr, WideToNarrow(dst, nullptr, sizeof(dst), CP_ACP));
    EXPECT_STREQ("keep", dst);
    EXPECT_EQ(nullptr, WideToNarrow(nullptr, L"x", 8, CP_ACP));
}

TEST(WideToNarrow, NoRoomIsAFailureNotAMeasurement) {
    char dst[4] = "kep";
    // WideCharToMultiByte takes a size of zero as a question for the size needed and returns a
    // positive number. The helper must not report that as success.
    EXPECT_EQ(nullptr, WideToNarrow(dst, L"Abc", 0, CP_ACP));
    EXPECT_STREQ("kep", dst) << "zero bytes: nothing written";
    EXPECT_EQ(nullptr, WideToNarrow(dst, L"Abc", -5, CP_ACP));
}

TEST(WideToNarrow, TooSmallFailsAndStaysTerminated) {
    char dst[8];
    std::memset(dst, 'x', sizeof(dst));
    EXPECT_EQ(nullptr, WideToNarrow(dst, L"Abcdef", 4, CP_ACP));
    // Four bytes hold at most three characters, so the NUL has to be at index 3 even though the
    // call failed.
    EXPECT_EQ(0, dst[3]) << "the text left in the buffer ends inside it";
    EXPECT_EQ('x', dst[4]) << "nothing written past dstBytes";
}

TEST(FormatWide, BoundedWithWideStrings) {
    wchar_t dst[16];
    // Six characters of "CLSID\" and three of "{ab". The count leaves out the NUL, and %s takes a
    // wide string here.
    EXPECT_EQ(9, FormatWide(dst, 16, L"CLSID\\%s", L"{ab"));
    EXPECT_STREQ(L"CLSID\\{ab", dst);
    EXPECT_EQ(3, FormatWide(dst, 4, L"%d", 123)) << "just fits with its NUL";
    EXPECT_STREQ(L"123", dst);
}

TEST(FormatWide, TextThatDoesNotFitIsAnErrorAndTerminated) {
    wchar_t dst[8];
    for (wchar_t& c : dst)
        c = L'x';
    // 1234 needs five places with its NUL and only four are given. The result is -1 and not a
    // shortened length, so a caller can tell that the text was cut.
    EXPECT_EQ(-1, FormatWide(dst, 4, L"%d", 1234));
    EXPECT_EQ(0, dst[3]);
    EXPECT_EQ(L'x', dst[4]) << "nothing written past dstChars";
    // With no room or no buffer there is no place for a NUL, so these calls can only report the
    // error.
    EXPECT_EQ(-1, FormatWide(dst, 0, L"x"));
    EXPECT_EQ(-1, FormatWide(nullptr, 8, L"x"));
}

struct VariantCase {
    const char* name;
    VARTYPE type;
    LONGLONG bits;  // stored at the start of the value, as the type reads it
    const char* expected;
};

// The same bits read differently by type: 0xC8 is 200 unsigned but 200 - 256 = -56 as VT_I1. Types
// without a format of their own show the type and value in hex; by reference, I4 is 0x4000 + 3 =
// 0x4003.
const VariantCase kVariantCases[] = {
    {"VT_UI1 200", VT_UI1, 200, "200"},
    {"VT_I1 -56 (0xC8) sign-extended", VT_I1, 0xC8, "-56"},
    {"VT_I2 -2", VT_I2, 0xFFFE, "-2"},
    {"VT_UI2 65534", VT_UI2, 0xFFFE, "65534"},
    {"VT_I4 -1", VT_I4, 0xFFFFFFFF, "-1"},
    {"VT_UI4 4294967295", VT_UI4, 0xFFFFFFFF, "4294967295"},
    {"VT_INT -3", VT_INT, 0xFFFFFFFD, "-3"},
    {"VT_UINT 7", VT_UINT, 7, "7"},
    {"VT_I8 min", VT_I8, -0x7FFFFFFFFFFFFFFFLL - 1, "-9223372036854775808"},
    {"VT_UI8 max", VT_UI8, -1, "18446744073709551615"},
    // VARIANT_TRUE is 0xFFFF in the low 16 bits; the other bytes were zeroed.
    {"VT_BOOL true", VT_BOOL, 0xFFFF, "(Type=       B,val=0000FFFF)"},
    {"VT_ERROR", VT_ERROR, 0x80004005, "(Type=       A,val=80004005)"},
    {"byref I4", VT_BYREF | VT_I4, 0x1234, "(Type=    4003,val=00001234)"},
};

TEST(VariantToText, ByType) {
    for (const VariantCase& c : kVariantCases) {
        VARIANT v;
        VariantInit(&v);
        V_VT(&v) = c.type;
        // All eight bytes are written, so the bytes above a narrow type are known to be zero. The
        // by-reference case holds 0x1234, which is no real address, so VariantToText must print it
        // without following it.
        std::memcpy(&v.llVal, &c.bits, sizeof(c.bits));
        EXPECT_STREQ(c.expected, VariantToText(&v)) << c.name;
    }
}

TEST(VariantToText, Reals) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_R4;
    // 0.5 and -2.25 are exact in binary, so the six decimals cannot differ by rounding.
    V_R4(&v) = 0.5f;
    EXPECT_STREQ("0.500000", VariantToText(&v));
    V_VT(&v) = VT_R8;
    V_R8(&v) = -2.25;
    EXPECT_STREQ("-2.250000", VariantToText(&v));
}

TEST(VariantToText, BstrIsNarrowedAndCutAtItsBuffer) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_BSTR;
    V_BSTR(&v) = SysAllocString(L"Vorn");
    EXPECT_STREQ("Vorn", VariantToText(&v));
    // Frees the string. This has to happen before the VARIANT gets its next one, or the first
    // would leak.
    VariantClear(&v);
    std::wstring longText(300, L'a');
    V_VT(&v) = VT_BSTR;
    V_BSTR(&v) = SysAllocString(longText.c_str());
    // 300 characters are cut to 99 without an error, unlike in WideToNarrow, which fails when the
    // text does not fit.
    EXPECT_EQ(std::string(99, 'a'), VariantToText(&v));
    VariantClear(&v);
}

TEST(WindowMessageToText, TableRegisteredAndOther) {
    EXPECT_STREQ("WM_QUERYOPEN", WindowMessageToText(0x0013));
    EXPECT_STREQ("WM_MOUSELEAVE", WindowMessageToText(0x02A3));
    EXPECT_STREQ("0x00000400", WindowMessageToText(0x0400));
    UINT registered = RegisterWindowMessageA("VornTraceTestMessage");
    // RegisterWindowMessage returns codes from 0xC000 to 0xFFFF, and zero on failure. The code is
    // chosen at run time, so the expected text has to be built from it.
    ASSERT_GE(registered, 0xC000u);
    char expected[64];
    std::snprintf(expected, sizeof(expected), "Reg(0x%08X)=VornTraceTestMessage", registered);
    EXPECT_STREQ(expected, WindowMessageToText(registered));
}

TEST(WindowMessageToText, LongestRegisteredNameFits) {
    // 255 characters: the longest name that RegisterWindowMessage takes.
    std::string name(255, 'n');
    UINT registered = RegisterWindowMessageA(name.c_str());
    ASSERT_GE(registered, 0xC000u);
    // "Reg(0x", eight digits and ")=" are 16 characters; with 255 of the name and the NUL that
    // makes 272, which fits in 300.
    char expected[300];
    std::snprintf(expected, sizeof(expected), "Reg(0x%08X)=%s", registered, name.c_str());
    EXPECT_STREQ(expected, WindowMessageToText(registered));
}

}  // namespace
