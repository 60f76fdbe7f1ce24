// Code-page conversions between the buffer's narrow text and UTF-16. The UTF-8 bytes
// expected are encoded by hand (RFC 3629) beside each case.
#include <gtest/gtest.h>

#include <string>

#include "buffer_test_support.h"
#include "buffers/buffer.h"

using namespace std::string_literals;
using buffers_test::Content;
using buffers_test::Fill;
using buffers_test::Snapshot;
using buffers_test::Unchanged;

namespace {

// An identifier that names no code page.
constexpr UINT kNoSuchCodePage = 12345;
// This has the same numeric value as E_INVALIDARG, 0x80070057, so a comparison cannot tell a
// failed conversion from a refused argument.
const HRESULT kInvalidParameter = HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER);

}  // namespace

// A count of -1 takes the text up to its NUL; other counts are UTF-16 units and need no NUL in the
// source. Either way the result ends in one NUL, and a NUL already ending the buffer is dropped
// first, so "ab\0" and raw "ab" both become "abhi\0".
TEST(BufferCodePage, AppendWide) {
    struct Case {
        const char* name;
        std::string initial;
        const wchar_t* text;
        int cch;
        UINT codePage;
        std::string expected;
    };
    // In the counted three-byte case "x\0" loses its NUL and gains 3 x 3 bytes and a new NUL: 1 +
    // 9 + 1 = 11. Sizing by UTF-16 units, even at two bytes per unit, would fall short.
    const Case kCases[] = {
        {"hi with its NUL, CP_ACP", ""s, L"hi", -1, CP_ACP, "hi\0"s},
        {"hi counted, CP_ACP", ""s, L"hi", 2, CP_ACP, "hi\0"s},
        {"after text", "ab\0"s, L"hi", -1, CP_ACP, "abhi\0"s},
        {"after raw bytes", "ab"s, L"hi", 2, CP_ACP, "abhi\0"s},
        {"nothing, terminates", "ab"s, L"hi", 0, CP_ACP, "ab\0"s},
        // U+00E9 = C3 A9; U+07FF = DF BF (the last two-byte character).
        {"two-byte UTF-8", ""s, L"\u00e9\u07ff", -1, CP_UTF8, "\xc3\xa9\xdf\xbf\0"s},
        // U+20AC = E2 82 AC; U+4E2D = E4 B8 AD: 6 bytes from 2 units, more than 2 per unit.
        {"three-byte UTF-8", ""s, L"\u20ac\u4e2d", -1, CP_UTF8, "\xe2\x82\xac\xe4\xb8\xad\0"s},
        {"three-byte UTF-8 counted", "x\0"s, L"\u20ac\u20ac\u20ac", 3, CP_UTF8,
         "x\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\0"s},
        // U+0800 = E0 A0 80, the first three-byte character.
        {"U+0800", ""s, L"a\u0800", -1, CP_UTF8, "a\xe0\xa0\x80\0"s},
        // U+1F600 = D83D DE00 in UTF-16, F0 9F 98 80 in UTF-8.
        {"surrogate pair", ""s, L"\xd83d\xde00", -1, CP_UTF8, "\xf0\x9f\x98\x80\0"s},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CBuffer b;
        // Fill gives a block with no spare room and every expected text is longer than the initial
        // one, so each case also covers growth during a conversion.
        Fill(&b, c.initial);
        ASSERT_EQ(b.AppendWide(c.text, c.cch, c.codePage), S_OK);
        EXPECT_EQ(Content(b), c.expected);
    }
}

// The old text must vanish completely, even when the new one is shorter. A count of 0 is no error:
// it leaves a single NUL, where AppendWide with 0 keeps the text and terminates it.
TEST(BufferCodePage, AssignWide) {
    struct Case {
        const char* name;
        const wchar_t* text;
        int cch;
        UINT codePage;
        std::string expected;
    };
    const Case kCases[] = {
        {"hi with its NUL", L"hi", -1, CP_ACP, "hi\0"s},
        {"hi counted", L"hi", 2, CP_ACP, "hi\0"s},
        {"nothing", L"hi", 0, CP_ACP, "\0"s},
        {"three-byte UTF-8", L"\u20ac\u4e2d", -1, CP_UTF8, "\xe2\x82\xac\xe4\xb8\xad\0"s},
        {"three-byte UTF-8 counted", L"\u4e2d\u4e2d", 2, CP_UTF8, "\xe4\xb8\xad\xe4\xb8\xad\0"s},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CBuffer b;
        Fill(&b, "previous\0"s);
        ASSERT_EQ(b.AssignWide(c.text, c.cch, c.codePage), S_OK);
        EXPECT_EQ(Content(b), c.expected);
    }
}

TEST(BufferCodePage, AnsiCodePage1252) {
    // CP_ACP stands for whatever ANSI code page the system uses, so these single-byte results hold
    // only where that page is 1252.
    if (GetACP() != 1252)
        GTEST_SKIP() << "ANSI code page is " << GetACP();
    CBuffer b;
    // Windows-1252: U+00E9 = E9, U+20AC = 80.
    ASSERT_EQ(b.AppendWide(L"\u00e9\u20ac", -1, CP_ACP), S_OK);
    EXPECT_EQ(Content(b), "\xe9\x80\0"s);
}

TEST(BufferCodePage, TextThatDoesNotConvertReportsTheError) {
    CBuffer b;
    Fill(&b, "ab\0"s);
    Snapshot before(b);
    EXPECT_EQ(b.AppendWide(L"hi", -1, kNoSuchCodePage), kInvalidParameter);
    EXPECT_TRUE(Unchanged(before, b));
    // A failed AssignWide keeps the old text. Format differs here: when the formatter reports an
    // error, it leaves the buffer with size 0.
    EXPECT_EQ(b.AssignWide(L"hi", -1, kNoSuchCodePage), kInvalidParameter);
    EXPECT_TRUE(Unchanged(before, b));
}

TEST(BufferCodePage, CountBoundAndMissingText) {
    CBuffer b;
    Fill(&b, "ab\0"s);
    Snapshot before(b);
    // 0x40000000 units at two bytes each are already 2^31 bytes, one more than INT_MAX. The count
    // has to be refused before the text is read, because the literal holds only three units with
    // its NUL.
    EXPECT_EQ(b.AppendWide(L"hi", 0x40000000, CP_UTF8), E_INVALIDARG);
    EXPECT_EQ(b.AppendWide(nullptr, -1, CP_UTF8), E_POINTER);
    EXPECT_EQ(b.AssignWide(nullptr, 2, CP_UTF8), E_POINTER);
    EXPECT_TRUE(Unchanged(before, b));
}

TEST(BufferCodePage, ToWide) {
    CBuffer b;
    // "h" U+20AC NUL in UTF-8.
    Fill(&b, "h\xe2\x82\xac\0"s);
    WCHAR out[8] = {};
    ASSERT_EQ(b.ToWide(out, 8, CP_UTF8), S_OK);
    EXPECT_EQ(std::wstring(out), L"h\u20ac");

    // The result needs three units, 'h', U+20AC and the NUL, so room for two must give an error
    // rather than a cut-off string.
    WCHAR small[2] = {};
    EXPECT_EQ(b.ToWide(small, 2, CP_UTF8), HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
}

// The conversion may write to the buffer: content without a final NUL gets one first, which the
// last column checks. An empty buffer therefore ends up as "\0" with size 1.
TEST(BufferCodePage, ToBSTR) {
    struct Case {
        const char* name;
        std::string initial;
        UINT codePage;
        std::wstring expected;
        std::string after;
    };
    const Case kCases[] = {
        {"empty buffer", ""s, CP_ACP, L"", "\0"s},
        {"text", "hi\0"s, CP_ACP, L"hi", "hi\0"s},
        {"raw bytes are terminated first", "hi"s, CP_ACP, L"hi", "hi\0"s},
        // E4 B8 AD E6 96 87 = U+4E2D U+6587.
        {"UTF-8", "\xe4\xb8\xad\xe6\x96\x87\0"s, CP_UTF8, L"\u4e2d\u6587",
         "\xe4\xb8\xad\xe6\x96\x87\0"s},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CBuffer b;
        Fill(&b, c.initial);
        BSTR s = nullptr;
        ASSERT_EQ(b.ToBSTR(&s, c.codePage), S_OK);
        // A null BSTR commonly counts as an empty string, but here even empty text must give an
        // allocated one.
        ASSERT_NE(s, nullptr);
        // The length must leave out the terminator. If the buffer's own NUL were counted, "hi"
        // would report 3 instead of 2.
        EXPECT_EQ(SysStringLen(s), c.expected.size());
        EXPECT_EQ(std::wstring(s, SysStringLen(s)), c.expected);
        EXPECT_EQ(s[SysStringLen(s)], L'\0');
        SysFreeString(s);
        EXPECT_EQ(Content(b), c.after);
    }
}

TEST(BufferCodePage, ToBSTRFailures) {
    CBuffer b;
    Fill(&b, "hi\0"s);
    EXPECT_EQ(b.ToBSTR(nullptr, CP_ACP), E_POINTER);
    // The starting value is deliberately neither null nor a real string, so the last check proves
    // that a failed call clears the result. A caller can then free it after a failure, since
    // SysFreeString accepts null.
    BSTR s = reinterpret_cast<BSTR>(1);
    EXPECT_EQ(b.ToBSTR(&s, kNoSuchCodePage), kInvalidParameter);
    EXPECT_EQ(s, nullptr);
}
