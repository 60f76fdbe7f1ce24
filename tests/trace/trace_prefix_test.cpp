// The line prefix built from given switches and values, and the time texts.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "trace/trace.h"
#include "trace/trace_format.h"
#include "trace/trace_prefix.h"
#include "trace/trace_time.h"

namespace {

// The sources take no arguments, so a test sets the time here before it builds a prefix.
int g_nTime = 0;
int Time() {
    return g_nTime;
}
int Handles() {
    return 87;
}
DWORD Thread() {
    return 0x1a2c;
}
const TracePrefixSources kSources = {Time, Handles, Thread};

// 13:05:09.042 = ((13 * 60 + 5) * 60 + 9) * 1000 + 42
constexpr int k130509042 = 47109042;

// lastStamp goes in and expectedStamp must come out. A value of -1 means that no line has been
// stamped yet, so there is no gap to measure.
struct PrefixCase {
    const char* name;
    const char* text;
    DWORD flags;
    int lastStamp;
    int time;
    const char* expected;
    int expectedStamp;
};

const DWORD kAll = TRACE_ENABLED | TRACE_TIME | TRACE_HANDLES | TRACE_THREAD;

// The stamp moves only when a time is written. The first row keeps its 5 although TRACE_TIME is
// on, because text without a leading line feed gets no prefix. The day form begins above
// 86,400,000, not at it.
const PrefixCase kPrefixes[] = {
    {"no leading line feed: unchanged", "abc\n", kAll, 5, k130509042, "abc\n", 5},
    {"two line feeds, no prefix switches", "\n\nabc", TRACE_ENABLED, -1, 0, "\r\n\r\nabc", -1},
    {"first stamp: no empty line", "\nx", TRACE_TIME, -1, k130509042, "\r\n13:05:09.042: x",
     k130509042},
    {"exactly 100 ms later: no empty line", "\nx", TRACE_TIME, k130509042 - 100, k130509042,
     "\r\n13:05:09.042: x", k130509042},
    {"101 ms later: a lone line feed after the CR LFs", "\n\nx", TRACE_TIME, k130509042 - 101,
     k130509042, "\r\n\r\n\n13:05:09.042: x", k130509042},
    {"time and thread, 250 ms later", "\n hello", TRACE_TIME | TRACE_THREAD, k130509042 - 250,
     k130509042, "\r\n\n13:05:09.042: 00001a2c:  hello", k130509042},
    {"handles before thread", "\nx", TRACE_HANDLES | TRACE_THREAD, -1, 0, "\r\n  87 00001a2c: x",
     -1},
    {"midnight itself keeps the plain form", "\nx", TRACE_TIME, -1, 86400000, "\r\n24:00:00.000: x",
     86400000},
    // 86,400,000 + 30 minutes: day 1, 00:30:00.000
    {"half an hour past the second midnight", "\nx", TRACE_TIME, -1, 86400000 + 1800000,
     "\r\n+1d 00:30:00.000: x", 86400000 + 1800000},
    // 2,147,483,647 ms = 24 d 20:31:23.647
    {"largest time", "\nx", TRACE_TIME, -1, INT_MAX, "\r\n+24d 20:31:23.647: x", INT_MAX},
};

TEST(BuildTracePrefix, Cases) {
    for (const PrefixCase& c : kPrefixes) {
        char line[kTraceLineSize];
        // A copy, since the function reads the last stamp through the pointer and writes the new
        // one back.
        int stamp = c.lastStamp;
        g_nTime = c.time;
        const char* out = BuildTracePrefix(line, sizeof(line), c.text, c.flags, kSources, &stamp);
        EXPECT_EQ(std::string(c.expected), out) << c.name;
        EXPECT_EQ(c.expectedStamp, stamp) << c.name;
    }
}

TEST(BuildTracePrefix, LineFeedsBeyondThePrefixAreaStayInTheText) {
    // With no other field, 24 CR LF pairs fill the 49 characters of the area; the six
    // further line feeds go out as they are.
    std::string text(30, '\n');
    text += "x";
    char line[kTraceLineSize];
    int stamp = -1;
    const char* out =
        BuildTracePrefix(line, sizeof(line), text.c_str(), TRACE_ENABLED, kSources, &stamp);
    std::string expected;
    // 24 pairs take 48 of the 49 characters and a 25th would need 50. Of the 30 line feeds 6 are
    // therefore left for the text.
    for (int i = 0; i < 24; i++)
        expected += "\r\n";
    expected += std::string(6, '\n') + "x";
    EXPECT_EQ(expected, out);
}

TEST(BuildTracePrefix, FullAreaCutsTheSwitchedFieldsNotTheMemory) {
    // 23 CR LF pairs leave 3 characters for time, handles and thread: "13:".
    std::string text(23, '\n');
    text += "x";
    char line[kTraceLineSize];
    int stamp = -1;
    g_nTime = k130509042;
    std::string out = BuildTracePrefix(line, sizeof(line), text.c_str(), kAll, kSources, &stamp);
    // 46 characters of CR LF, the 3 that still fit in the area, and the text "x", which follows
    // the cut prefix directly.
    ASSERT_EQ(46u + 3u + 1u, out.size());
    EXPECT_EQ("13:x", out.substr(46));
}

// Eight bytes hold CR LF, "13:05" and the NUL. The buffer is filled with '#' first so that a
// missing NUL would show up in the comparison.
TEST(BuildTracePrefix, SmallDestinationIsCutAndTerminated) {
    char line[8];
    std::memset(line, '#', sizeof(line));
    int stamp = -1;
    g_nTime = k130509042;
    const char* out = BuildTracePrefix(line, sizeof(line), "\nabc", TRACE_TIME, kSources, &stamp);
    EXPECT_EQ(std::string("\r\n13:05"), out);
}

struct ClockCase {
    const char* name;
    TraceClockBase base;
    // 64 bits wide, because the 30 days of the last row are 2,592,000,000 ms, more than an int
    // holds.
    LONGLONG elapsedMs;
    int expected;
};

// Only one day is ever taken off. From 23:00, 1.5 hours give 88,200,000 - 86,400,000 = 1,800,000,
// while 25.5 hours give 174,600,000 - 86,400,000 = 88,200,000, which the prefix shows as "+1d
// 00:30:00.000".
const ClockCase kClocks[] = {
    {"no time passed", {13, 5, 9, 42}, 0, k130509042},
    {"milliseconds carry into seconds", {12, 0, 0, 999}, 1, 43201000},
    // 70 s: more than a 16-bit millisecond field holds
    {"seventy seconds from midnight", {0, 0, 0, 0}, 70000, 70000},
    // 23:00 + 1.5 h = 00:30 on the next day
    {"first midnight wraps", {23, 0, 0, 0}, 5400000, 1800000},
    // 23:00 + 25.5 h: the hour 48 loses 24 once, 24:30 = 88,200,000
    {"second midnight passes a day", {23, 0, 0, 0}, 91800000, 88200000},
    {"30 days on is held at the largest", {0, 0, 0, 0}, 30LL * 86400000, INT_MAX},
};

TEST(TimeOfDayFromBase, Cases) {
    for (const ClockCase& c : kClocks)
        EXPECT_EQ(c.expected, TimeOfDayFromBase(c.base, c.elapsedMs)) << c.name;
}

// The form changes at 1000 ms. Seconds are not split into minutes, so 61005 gives "61.005s", and
// milliseconds keep three digits in both forms.
TEST(FormatElapsedMs, MillisecondsAndSeconds) {
    struct Case {
        unsigned ms;
        const char* expected;
    };
    const Case cases[] = {
        {0, "000ms"},     {7, "007ms"},     {999, "999ms"},
        {1000, "1.000s"}, {1234, "1.234s"}, {61005, "61.005s"},
    };
    for (const Case& c : cases) {
        char text[50];
        FormatElapsedMs(text, sizeof(text), c.ms);
        EXPECT_STREQ(c.expected, text) << c.ms;
    }
    // Four bytes take three characters and the NUL, so "1.234s" ends after "1.2", without its
    // unit.
    char small[4];
    FormatElapsedMs(small, sizeof(small), 1234);
    EXPECT_STREQ("1.2", small);
}

TEST(TraceFormat, CutsAndAlwaysTerminates) {
    char text[6];
    std::memset(text, '#', sizeof(text));
    // "abcdef-12" has nine characters and five fit. The result is still true: a cut text counts as
    // success.
    EXPECT_TRUE(TraceFormat(text, sizeof(text), "%s-%d", "abcdef", 12));
    EXPECT_STREQ("abcde", text);
    // With size 0 there is no room even for the NUL, so the call reports failure.
    EXPECT_FALSE(TraceFormat(text, 0, "x"));
    const char* none = nullptr;
    EXPECT_FALSE(TraceFormat(text, sizeof(text), none, 1));
    // A null format also fails, but it empties the buffer, so the earlier "abcde" cannot be taken
    // for the new text.
    EXPECT_STREQ("", text);
}

}  // namespace
