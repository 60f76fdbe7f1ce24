// The stopwatch and the owner-tracking lock.
#include <gtest/gtest.h>

#include "trace/crit_sec_ex.h"
#include "trace/stopwatch.h"
#include "trace_test_support.h"

namespace trace_test {
namespace {

TEST(Stopwatch, MeasuresASleepAndAddsMilliseconds) {
    HRESULT hr = E_FAIL;
    // No label and a threshold of -1: this watch is only read, and it stays silent when destroyed.
    CStopwatch watch(nullptr, -1, &hr);
    EXPECT_EQ(S_OK, hr);
    Sleep(60);
    LONGLONG ms = watch.GetElapsedMs();
    EXPECT_GE(ms, 50);  // a sleep may end a tick early
    EXPECT_LT(ms, 5000);
    watch.AddMs(2000);
    EXPECT_GE(watch.GetElapsedMs(), ms + 2000);
    EXPECT_EQ(S_OK, watch.Restart());
    // Below the 2000 ms added above, so the restart must have dropped them.
    EXPECT_LT(watch.GetElapsedMs(), 2000);
}

TEST(Stopwatch, AccumulateKeepsTheTimeAcrossARestart) {
    CStopwatch watch(nullptr, -1, nullptr);
    watch.AddMs(1500);
    // Without this call the restart would drop the 1500 ms, as the test before shows. Accumulate
    // has to come first.
    EXPECT_EQ(S_OK, watch.Accumulate());
    EXPECT_EQ(S_OK, watch.Restart());
    EXPECT_GE(watch.GetElapsedMs(), 1500);
}

TEST(Stopwatch, ElapsedText) {
    CStopwatch watch(nullptr, -1, nullptr);
    // Below a second the text is milliseconds padded to three digits; from there on it is seconds
    // with three decimals.
    EXPECT_STREQ("007ms", watch.FormatMs(7));
    EXPECT_STREQ("1.234s", watch.FormatMs(1234));
}

using StopwatchReport = TraceTest;

TEST_F(StopwatchReport, LabelReportsOnDestructionOverItsThreshold) {
    // Assigned and not or-ed, so no prefix flag is on and a line starts with its label. The watch
    // sits in its own block because the report comes from the destructor.
    TraceFlags = TRACE_ENABLED;
    { CStopwatch watch("took %s", -1, nullptr); }
    ASSERT_EQ(1u, SeenLines().size());
    const std::string& line = SeenLines()[0];
    EXPECT_EQ(0u, line.find("took "));
    // So short a time is below a second, so the line ends in "ms".
    EXPECT_EQ(line.size() - 2, line.rfind("ms"));
    {
        CStopwatch watch("slow %s", 10000, nullptr);  // far under its threshold
        CStopwatch quiet(nullptr, -1, nullptr);       // no label, never a report
    }
    EXPECT_EQ(1u, SeenLines().size());
    {
        CStopwatch watch(nullptr, -1, nullptr);
        watch.AddMs(1234);
        watch.TraceElapsed(1000, "elapsed %s");
        watch.TraceElapsed(100000, "not %s");
        TraceIfSlowerThan(&watch, 1000, "slower %d", 1);
        TraceIfSlowerThan(&watch, 100000, "not %d", 2);
    }
    // One line from the first watch and two from this block; the calls with a threshold of 100000
    // ms add none.
    ASSERT_EQ(3u, SeenLines().size());
    // Matches only the first decimal, since a few real milliseconds may be added to the 1234.
    EXPECT_EQ(0u, SeenLines()[1].find("elapsed 1.2"));
    EXPECT_EQ("slower 1", SeenLines()[2]);
}

struct TryLockResult {
    CCritSecEx* lock;
    BOOL got;
    DWORD waitedMs;
};

DWORD WINAPI TryFromAnotherThread(void* p) {
    auto* r = static_cast<TryLockResult*>(p);
    DWORD start = GetTickCount();
    // The lock is tried and released on this same thread, since ownership belongs to a thread.
    r->got = r->lock->TryLock();
    r->waitedMs = GetTickCount() - start;
    if (r->got)
        r->lock->Unlock();
    return 0;
}

BOOL TryOnAnotherThread(CCritSecEx* lock, DWORD* waitedMs) {
    TryLockResult r = {lock, FALSE, 0};
    HANDLE thread = CreateThread(nullptr, 0, TryFromAnotherThread, &r, 0, nullptr);
    // -1 is neither TRUE nor FALSE, so the callers' checks fail either way if no thread could be
    // started.
    if (!thread)
        return -1;
    WaitForSingleObject(thread, 10000);
    CloseHandle(thread);
    *waitedMs = r.waitedMs;
    return r.got;
}

TEST(CritSecEx, OwnerRecursesOthersFailAtOnce) {
    CCritSecEx lock;
    EXPECT_EQ(0u, lock.m_dwOwner);
    lock.Lock();
    EXPECT_TRUE(lock.TryLock());
    // The owner may enter again, and each entry is counted. The owner is cleared only when the
    // count is back to zero, so the first Unlock below leaves it set.
    EXPECT_EQ(2, lock.m_nCount);
    EXPECT_EQ(GetCurrentThreadId(), lock.m_dwOwner);
    DWORD waited = 0;
    EXPECT_EQ(FALSE, TryOnAnotherThread(&lock, &waited));
    // TryLock must return at once and not wait for the owner; the limit is wide to allow for a
    // slow thread start.
    EXPECT_LT(waited, 1000u);
    lock.Unlock();
    EXPECT_EQ(GetCurrentThreadId(), lock.m_dwOwner);
    lock.Unlock();
    EXPECT_EQ(0u, lock.m_dwOwner);
    EXPECT_EQ(0, lock.m_nCount);
    EXPECT_EQ(TRUE, TryOnAnotherThread(&lock, &waited));
}

}  // namespace
}  // namespace trace_test
