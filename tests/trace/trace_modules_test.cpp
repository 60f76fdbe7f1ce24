// Two real modules (DLLs with their own copies of the library) in this process: they
// share one writer, the timer follows its owner, and unloading a module that never
// detached writes its text and does not hang.
#include <gtest/gtest.h>

#include "trace/trace_writer.h"
#include "win32_file_support.h"

namespace trace_test {
namespace {

typedef HRESULT (*SetupFn)(const WCHAR*, DWORD);
typedef void (*TraceFn)(const char*);
typedef void (*VoidFn)();
typedef CTraceWriter* (*WriterFn)();
typedef const void* (*IdentityFn)();

std::string ModuleDir() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path, n);
    return s.substr(0, s.find_last_of("\\/") + 1);
}

struct Module {
    HMODULE handle = nullptr;
    SetupFn setup = nullptr;
    TraceFn trace = nullptr;
    VoidFn flush = nullptr;
    VoidFn detach = nullptr;
    WriterFn writer = nullptr;
    IdentityFn identity = nullptr;

    template <typename Fn>
    Fn Export(const char* name) const {
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(handle, name)));
    }

    bool Load(const char* name) {
        handle = LoadLibraryA((ModuleDir() + name).c_str());
        if (!handle)
            return false;
        setup = Export<SetupFn>("TestModuleSetup");
        trace = Export<TraceFn>("TestModuleTrace");
        flush = Export<VoidFn>("TestModuleFlush");
        detach = Export<VoidFn>("TestModuleDetach");
        writer = Export<WriterFn>("TestModuleWriter");
        identity = Export<IdentityFn>("TestModuleIdentity");
        return setup && trace && flush && detach && writer && identity;
    }
    ~Module() {
        if (handle)
            FreeLibrary(handle);
    }
};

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

TEST(TraceModules, TwoModulesShareOneWriterAndHandTheTimerOn) {
    std::string path = FreshTracePath("modules");
    TestModule p;
    InitModule(&p, path);
    Module a, b;
    ASSERT_TRUE(a.Load("trace_module_a.dll"));
    ASSERT_TRUE(b.Load("trace_module_b.dll"));
    ASSERT_NE(a.identity(), b.identity());  // two copies of the library's state
    ASSERT_EQ(S_OK, a.setup(p.path, kFileLines));
    ASSERT_EQ(S_OK, b.setup(p.path, kFileLines));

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

}  // namespace
}  // namespace trace_test
