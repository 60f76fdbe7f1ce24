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

// A formatter that reports a formatting error on its `failOn`-th call (1: the counting
// pass, 2: the pass that writes), after scribbling over the room it was given, and
// otherwise formats as the platform does. mingw's formatter never reports text it
// cannot convert, so the error is injected to reach the same path on every platform.
struct FailingFormatter {
    static int failOn;
    static int calls;
    static BufferFormatFn platform;
    static int Format(char* dst, size_t room, const char* fmt, va_list args) {
        if (++calls == failOn) {
            for (size_t i = 0; dst && i < room; ++i)
                dst[i] = 'Z';
            return -1;
        }
        return platform(dst, room, fmt, args);
    }
};
int FailingFormatter::failOn = 0;
int FailingFormatter::calls = 0;
BufferFormatFn FailingFormatter::platform = nullptr;

class InjectedFormatter {
public:
    explicit InjectedFormatter(int failOn) {
        FailingFormatter::failOn = failOn;
        FailingFormatter::calls = 0;
        FailingFormatter::platform = SetBufferFormatHook(FailingFormatter::Format);
    }
    ~InjectedFormatter() { SetBufferFormatHook(FailingFormatter::platform); }
};

TEST(BufferFormat, FormattingErrorIsReportedAndKeepsTheText) {
    struct Case {
        const char* name;
        int failOn;
    };
    const Case kCases[] = {{"error while counting", 1}, {"error while writing", 2}};
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.name);
        CBuffer b;
        Fill(&b, "abc\0"s);
        {
            InjectedFormatter inject(k.failOn);
            EXPECT_EQ(b.AppendFormat("x%dy", 7), E_INVALIDARG);
        }
        // Whatever the formatter wrote behind the text, the text and its NUL stay.
        EXPECT_EQ(Content(b), "abc\0"s);
        ASSERT_EQ(b.AppendFormat("%d", 5), S_OK) << "the buffer still works";
        EXPECT_EQ(Content(b), "abc5\0"s);
        {
            InjectedFormatter inject(k.failOn);
            EXPECT_EQ(b.Format("x%dy", 7), E_INVALIDARG);
        }
        EXPECT_EQ(b.m_nSize, 0);
    }
    // Counting fails before anything is reserved: nothing at all changes.
    CBuffer b;
    Fill(&b, "abc\0"s);
    Snapshot before(b);
    InjectedFormatter inject(1);
    EXPECT_EQ(b.AppendFormat("x%dy", 7), E_INVALIDARG);
    EXPECT_TRUE(Unchanged(before, b));
}

// The count of the formatter that the buffers use here.
int CountWithTheBuffersFormatter(const char* fmt, ...) {
    const BufferFormatFn platform = SetBufferFormatHook(nullptr);
    va_list args;
    va_start(args, fmt);
    const int count = platform(nullptr, 0, fmt, args);
    va_end(args);
    return count;
}

// Where the formatter itself reports text that it cannot convert (glibc's does; mingw's
// drops such text), the report reaches the caller.
TEST(BufferFormat, UnconvertibleWideTextWhereTheFormatterReportsIt) {
    if (CountWithTheBuffersFormatter("%ls", kUnconvertible) >= 0)
        GTEST_SKIP() << "this formatter drops the text instead of failing";
    CBuffer b;
    Fill(&b, "abc\0"s);
    Snapshot before(b);
    EXPECT_EQ(b.AppendFormat("x%lsy", kUnconvertible), E_INVALIDARG);
    EXPECT_TRUE(Unchanged(before, b));
    EXPECT_EQ(b.Format("x%lsy", kUnconvertible), E_INVALIDARG);
    EXPECT_EQ(b.m_nSize, 0);
}
