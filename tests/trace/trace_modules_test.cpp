// Two real modules (DLLs with their own copies of the library) in this process: they
// share one writer, the timer follows its owner, unloading a module that never
// detached writes its text and does not hang, and neither does a module unloading
// while another one takes its timer down.
#include <gtest/gtest.h>

#include "trace/trace_writer.h"
#include "trace_module_loader.h"
#include "win32_file_support.h"

namespace trace_test {
namespace {

using Module = LoadedTraceModule;

DWORD WINAPI FreeOnThisThread(void* handle) {
    FreeLibrary(static_cast<HMODULE>(handle));
    return 0;
}

// FreeLibrary on another thread, so that a hang fails the test instead of stopping it.
bool FreeWithin(Module* m, DWORD ms) {
    HANDLE thread = CreateThread(nullptr, 0, FreeOnThisThread, m->handle, 0, nullptr);
    if (!thread)
        return false;
    bool done = WaitForSingleObject(thread, ms) == WAIT_OBJECT_0;
    CloseHandle(thread);
    if (done)
        m->handle = nullptr;
    return done;
}

const DWORD kFileLines = TRACE_ENABLED | TRACE_TO_FILE;

// Modules a and b loaded, both tracing to the file at path.
bool LoadBoth(Module* a, Module* b, const WCHAR* path) {
    return a->Load("trace_module_a.dll") && b->Load("trace_module_b.dll") &&
           a->setup(path, kFileLines) == S_OK && b->setup(path, kFileLines) == S_OK;
}

TEST(TraceModules, TwoModulesShareOneWriterAndHandTheTimerOn) {
    std::string path = FreshTracePath("modules");
    TestModule p;
    InitModule(&p, path);
    Module a, b;
    ASSERT_TRUE(LoadBoth(&a, &b, p.path));
    ASSERT_NE(a.identity(), b.identity());  // two copies of the library's state

    a.trace("\nfrom a");
    b.trace("\nfrom b");
    CTraceWriter* writer = a.writer();
    ASSERT_NE(nullptr, writer);
    EXPECT_EQ(writer, b.writer());
    EXPECT_EQ(2, writer->m_cRef);
    EXPECT_EQ(a.identity(), writer->m_pTimerOwner);

    a.detach();  // a owned the timer: it goes with a, and a's release wrote both lines
    EXPECT_EQ(nullptr, a.writer());
    EXPECT_EQ(1, writer->m_cRef);
    EXPECT_EQ(nullptr, writer->m_hTimerQueue);
    EXPECT_EQ(std::string(kBom) + "\r\nfrom a\r\nfrom b", ReadText(path));
    ASSERT_TRUE(FreeWithin(&a, 10000));  // a's code is gone; no timer may call it

    b.trace("\nagain");
    EXPECT_EQ(b.identity(), writer->m_pTimerOwner);
    EXPECT_EQ(std::string(kBom) + "\r\nfrom a\r\nfrom b\r\nagain",
              WaitForText(path, "again", 5000));
    b.detach();
    b.detach();
    EXPECT_EQ(nullptr, b.writer());
}

TEST(TraceModules, FreedModuleLeavesNothingTheOtherOneTouches) {
    std::string path = FreshTracePath("freed");
    TestModule p;
    InitModule(&p, path);
    Module a, b;
    ASSERT_TRUE(LoadBoth(&a, &b, p.path));
    a.trace("\none");  // A's code makes the pending text and the timer
    b.trace("\ntwo");
    CTraceWriter* writer = a.writer();
    ASSERT_NE(nullptr, writer);
    {
        // A unloads while another thread holds the writer for longer than a second:
        // A's release waits for it and writes what is pending.
        LockHeldOnAnotherThread held(&writer->m_lock, 1500);
        ASSERT_TRUE(held.ok());
        ASSERT_TRUE(FreeWithin(&a, 10000));
    }
    EXPECT_EQ(1, writer->m_cRef);
    EXPECT_EQ(nullptr, writer->m_hTimerQueue);
    // Nothing of A's image is reached from here on.
    b.trace("\nthree");
    b.detach();
    EXPECT_EQ(std::string(kBom) + "\r\none\r\ntwo\r\nthree", ReadText(path));
}

TEST(TraceModules, UnloadWithoutDetachWritesPendingTextAndReturns) {
    std::string path = FreshTracePath("unload");
    TestModule p;
    InitModule(&p, path);
    Module a;
    ASSERT_TRUE(a.Load("trace_module_a.dll"));
    ASSERT_EQ(S_OK, a.setup(p.path, kFileLines));
    a.trace("\nleft behind");
    ASSERT_NE(nullptr, a.writer());
    ASSERT_NE(nullptr, a.writer()->m_hTimerQueue);
    // The module's shared-log object detaches at unload, under the loader lock.
    ASSERT_TRUE(FreeWithin(&a, 10000));
    EXPECT_EQ(std::string(kBom) + "\r\nleft behind", ReadText(path));
}

struct ExitCase {
    const char* name;
    const char* mode;  // of trace_exit_child
    bool lineWritten;
};

const ExitCase kExits[] = {
    {"nothing held: the pending line is written", "free", true},
    {"writer and block held by a thread the ending process stopped: nothing waits", "held", false},
};

// The module's exit runs in DLL_PROCESS_DETACH of an ending process, whose other threads
// are gone, perhaps holding a lock: it keeps what it can and waits for nothing.
TEST(TraceModules, EndingProcessWaitsForNothing) {
    int round = 0;
    DWORD freeExitTook = 0;
    for (const ExitCase& c : kExits) {
        SCOPED_TRACE(c.name);
        std::string path = FreshTracePath("exit");
        std::string event = "trace_exit_child." + std::to_string(GetCurrentProcessId()) + "." +
                            std::to_string(round++);
        HANDLE ending = CreateEventA(nullptr, TRUE, FALSE, event.c_str());
        ASSERT_NE(nullptr, ending);
        PROCESS_INFORMATION child;
        ASSERT_TRUE(StartTestChild("trace_exit_child.exe",
                                   "\"" + path + "\" " + c.mode + " " + event, &child));
        HANDLE waits[2] = {ending, child.hProcess};
        EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0),
                  WaitForMultipleObjects(2, waits, FALSE, 20000));
        DWORD start = GetTickCount();
        EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(child.hProcess, 20000));
        DWORD took = GetTickCount() - start;
        DWORD code = 1;
        GetExitCodeProcess(child.hProcess, &code);
        EXPECT_EQ(0u, code);
        // A release that waited would take a second for each lock. The held case is measured
        // against the child that holds nothing (the first row), so that a busy machine slows
        // both alike.
        if (c.lineWritten) {
            freeExitTook = took;
            EXPECT_EQ(std::string(kBom) + "\r\npending at exit", ReadText(path));
        } else {
            EXPECT_LT(took, freeExitTook + 1000u);
        }
        CloseHandle(child.hThread);
        CloseHandle(child.hProcess);
        CloseHandle(ending);
    }
}

// In a child process (trace_unload_child), because a deadlock there could not be
// undone: A lets go outside the loader lock while B unloads under it.
TEST(TraceModules, UnloadUnderTheLoaderLockWhileAnotherModuleStopsItsTimer) {
    std::string path = FreshTracePath("unload_meets_detach");
    PROCESS_INFORMATION child;
    ASSERT_TRUE(StartTestChild("trace_unload_child.exe", "\"" + path + "\"", &child));
    bool ended = WaitForSingleObject(child.hProcess, 30000) == WAIT_OBJECT_0;
    if (!ended)
        TerminateProcess(child.hProcess, 1);
    DWORD code = 1;
    GetExitCodeProcess(child.hProcess, &code);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    ASSERT_TRUE(ended);
    // 20: the two modules waited for each other; 9: a line is missing.
    EXPECT_EQ(0u, code);
    EXPECT_EQ(std::string(kBom) + "\r\nfrom a\r\nfrom b", ReadText(path));
}

}  // namespace
}  // namespace trace_test
