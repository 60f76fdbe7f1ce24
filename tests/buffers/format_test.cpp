// Format and AppendFormat: printf-style text, sized by a first count.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <string>

#include "buffer_test_support.h"
#include "buffers/buffer.h"

using namespace std::string_literals;
using buffers_test::Content;
using buffers_test::Fill;
using buffers_test::Snapshot;
using buffers_test::Unchanged;

namespace {

HRESULT AppendFormatThroughV(CBaseBuffer* b, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    HRESULT hr = b->AppendFormatV(fmt, args);
    va_end(args);
    return hr;
}

// A wide text that the C locale cannot write as narrow text.
const wchar_t kUnconvertible[] = L"\u4e2d";

}  // namespace

TEST(BufferFormat, FormatThenAppendFormat) {
    CBuffer b;
    ASSERT_EQ(b.Format("%d", 42), S_OK);
    EXPECT_EQ(Content(b), "42\0"s);
    ASSERT_EQ(b.AppendFormat("%s", "x"), S_OK);
    EXPECT_EQ(Content(b), "42x\0"s);
}

TEST(BufferFormat, FormatReplacesTheContent) {
    CBuffer b;
    Fill(&b, "previous text\0"s);
    ASSERT_EQ(b.Format("%s", "new"), S_OK);
    EXPECT_EQ(Content(b), "new\0"s);
}

TEST(BufferFormat, SeveralArgumentsSurviveTheCountingPass) {
    CBuffer b;
    ASSERT_EQ(b.Format("%s-%d-%c-%.2f", "abc", 7, 'z', 1.5), S_OK);
    EXPECT_EQ(Content(b), "abc-7-z-1.50\0"s);
    ASSERT_EQ(b.AppendFormat("|%s|%u|%x", "def", 8u, 255u), S_OK);
    EXPECT_EQ(Content(b), "abc-7-z-1.50|def|8|ff\0"s);
    ASSERT_EQ(AppendFormatThroughV(&b, "<%s%d>", "g", 9), S_OK);
    EXPECT_EQ(Content(b), "abc-7-z-1.50|def|8|ff<g9>\0"s);
}

TEST(BufferFormat, LongTextIsCountedNotTruncated) {
    CBuffer b;
    ASSERT_EQ(b.Format("%0600d", 1), S_OK);
    ASSERT_EQ(b.m_nSize, 601);
    EXPECT_EQ(Content(b), std::string(599, '0') + "1\0"s);
    ASSERT_EQ(b.AppendFormat("%0400d", 2), S_OK);
    EXPECT_EQ(Content(b), std::string(599, '0') + "1" + std::string(399, '0') + "2\0"s);
}

TEST(BufferFormat, SixtyFourBitValuesFormatAsC99Says) {
    CBuffer b;
    ASSERT_EQ(b.Format("%lld %zu", -1234567890123LL, (size_t)42), S_OK);
    EXPECT_EQ(Content(b), "-1234567890123 42\0"s);
}

TEST(BufferFormat, AppendFormatAfterRawBytes) {
    CBuffer b;
    Fill(&b, "ab"s);
    ASSERT_EQ(b.AppendFormat("%d", 5), S_OK);
    EXPECT_EQ(Content(b), "ab5\0"s);
}

TEST(BufferFormat, EmptyTextIsOneNul) {
    CBuffer b;
    ASSERT_EQ(b.Format("%s", ""), S_OK);
    EXPECT_EQ(Content(b), "\0"s);
    ASSERT_EQ(b.AppendFormat("%s", ""), S_OK);
    EXPECT_EQ(Content(b), "\0"s);
}

TEST(BufferFormat, FormattingErrorIsReportedAndKeepsTheText) {
    // Ask the C library first whether this is a formatting error where we run.
    if (std::snprintf(nullptr, 0, "%ls", kUnconvertible) >= 0)
        GTEST_SKIP() << "this C library writes the text instead of failing";
    CBuffer b;
    Fill(&b, "abc\0"s);
    Snapshot before(b);
    EXPECT_EQ(b.AppendFormat("x%lsy", kUnconvertible), E_INVALIDARG);
    EXPECT_TRUE(Unchanged(before, b));
    EXPECT_EQ(Content(b), "abc\0"s);

    EXPECT_EQ(b.Format("x%lsy", kUnconvertible), E_INVALIDARG);
    EXPECT_EQ(b.m_nSize, 0);
}
