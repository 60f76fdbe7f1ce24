// The module's own entry points writing to the trace file, with its path moved to the
// scratch folder; and no timer thread left once the module has detached.
#include <gtest/gtest.h>

#include "platform/vt_platform.h"

#include <tlhelp32.h>

#include "trace/shared_trace_log.h"
#include "trace_test_support.h"
#include "win32_file_support.h"

namespace trace_test {
namespace {

int ThreadsOfThisProcess() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return -1;
    int count = 0;
    THREADENTRY32 entry;
    entry.dwSize = sizeof(entry);
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == GetCurrentProcessId())
            count++;
    }
    CloseHandle(snapshot);
    return count;
}

// The module's path goes back to where it was, whatever the test did.
class ModuleFile : public TraceTest {
protected:
    void SetUp() override {
        TraceTest::SetUp();
        std::memcpy(m_saved, TraceFilePath, sizeof(m_saved));
    }
    void TearDown() override {
        TraceDetachModule();
        TraceSetFilePath(m_saved);
        TraceTest::TearDown();
    }
    void UsePath(const std::string& path) {
        TestModule m;
        InitModule(&m, path);
        ASSERT_EQ(S_OK, TraceSetFilePath(m.path));
    }

    WCHAR m_saved[kTracePathSize];
};

TEST_F(ModuleFile, LinesReachTheFileWithPrefixesAndCrLf) {
    std::string path = FreshTracePath("module");
    UsePath(path);
    TraceFlags = TRACE_ENABLED | TRACE_TO_FILE | TRACE_THREAD;
    TraceError("bad type", 42, "filter.cpp");
    EXPECT_EQ(E_FAIL, TraceHResult(E_FAIL, 10, "src.cpp"));
    TraceFlush(nullptr);
    EXPECT_EQ(std::string(kBom) +
                  "\r\n00001a2c:  filter.cpp(42): Error: bad type \r\n"
                  "\r\n00001a2c:  src.cpp(10): Vorn Error: E_FAIL \r\n",
              ReadText(path));
    TraceDetachModule();
    TraceDetachModule();
    EXPECT_EQ(nullptr, g_SharedTraceLog.m_hMapping);
    // Tracing after the detach attaches again.
    TraceFlush("more");
    EXPECT_NE(nullptr, g_SharedTraceLog.m_pWriter);
    EXPECT_EQ(std::string(kBom) +
                  "\r\n00001a2c:  filter.cpp(42): Error: bad type \r\n"
                  "\r\n00001a2c:  src.cpp(10): Vorn Error: E_FAIL \r\nmore",
              ReadText(path));
}

TEST_F(ModuleFile, OffByDefaultWritesNothing) {
    std::string path = FreshTracePath("module_off");
    UsePath(path);
    TracePrintf("\nline");
    TraceError("message", 1, "file.cpp");
    EXPECT_EQ(nullptr, g_SharedTraceLog.m_pWriter);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(path.c_str()));
}

TEST_F(ModuleFile, DetachLeavesNoTimerThreadRunning) {
    std::string path = FreshTracePath("threads");
    UsePath(path);
    int before = ThreadsOfThisProcess();
    ASSERT_GT(before, 0);
    TraceFlags = TRACE_ENABLED | TRACE_TO_FILE;
    TracePrintf("\nwith a timer");
    ASSERT_NE(nullptr, g_SharedTraceLog.m_pWriter);
    EXPECT_NE(nullptr, g_SharedTraceLog.m_pWriter->m_hTimerQueue);
    // The timer queue runs its own thread: the count shows it.
    EXPECT_GT(ThreadsOfThisProcess(), before);
    TraceDetachModule();
    EXPECT_EQ(std::string(kBom) + "\r\nwith a timer", ReadText(path));
    // Thread ends are reported a little after the fact: wait a bounded while.
    DWORD start = GetTickCount();
    int after = ThreadsOfThisProcess();
    while (after > before && GetTickCount() - start < 3000) {
        Sleep(20);
        after = ThreadsOfThisProcess();
    }
    EXPECT_LE(after, before);
}

}  // namespace
}  // namespace trace_test
