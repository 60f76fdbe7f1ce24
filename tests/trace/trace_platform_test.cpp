// The prefix's values from the platform: the module's time of day and the calling
// thread's id.
#include <cstdio>

#include "trace_test_support.h"

namespace trace_test {
namespace {

int LocalTimeOfDayMs() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return ((now.wHour * 60 + now.wMinute) * 60 + now.wSecond) * 1000 + now.wMilliseconds;
}

// The shorter way round the clock, so that midnight between two readings does no harm. For 10 and
// 86,399,990 the remainder is -86,399,980; adding a day gives 20 ms.
int DayDistance(int a, int b) {
    int d = (a - b) % 86400000;
    if (d < 0)
        d += 86400000;
    return d < 43200000 ? d : 86400000 - d;
}

TEST(TracePlatform, TimeOfDayFollowsTheLocalClockOnTheModulesStopwatch) {
    int first = TraceTimeOfDayMs();
    EXPECT_LT(DayDistance(first, LocalTimeOfDayMs()), 2000);
    Sleep(120);
    int later = TraceTimeOfDayMs();
    int step = DayDistance(later, first);
    // The lower bound is under the 120 ms slept because clock ticks are coarse; the upper one
    // leaves room for a busy machine.
    EXPECT_GE(step, 100);
    EXPECT_LT(step, 5000);
}

using TracePlatformLines = TraceTest;

TEST_F(TracePlatformLines, ThreadPrefixIsTheCallingThreadsId) {
    // Null replaces the fixture's fixed values with the platform's own.
    TraceSetPrefixSources(nullptr);
    TraceFlags = TRACE_ENABLED | TRACE_THREAD;
    TracePrintf("\nx");
    char expected[32];
    std::snprintf(expected, sizeof(expected), "\r\n%08x: x",
                  static_cast<unsigned>(GetCurrentThreadId()));
    ASSERT_EQ(1u, SeenLines().size());
    EXPECT_EQ(expected, SeenLines()[0]);
}

}  // namespace
}  // namespace trace_test
