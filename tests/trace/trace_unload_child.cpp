// A process of its own for the trace tests: module A lets the writer go outside the
// loader lock (as DllCanUnloadNow does) while it owns the flush timer, and module B
// unloads under the loader lock at the same moment. A's teardown waits for the timer
// queue's thread, whose exit needs the loader lock; B's unload, holding that lock, needs
// the block's lock. A thread holds the loader lock from before A's teardown starts, so
// the two always meet. Neither may wait for the other. Argument: the trace file. Exit
// code 0 when both finished and the file holds both modules' lines.
#include "trace/shared_trace_log.h"
#include "trace_module_loader.h"
#include "win32_file_support.h"

extern "C" NTSTATUS NTAPI LdrLockLoaderLock(ULONG flags, ULONG* state, ULONG_PTR* cookie);
extern "C" NTSTATUS NTAPI LdrUnlockLoaderLock(ULONG flags, ULONG_PTR cookie);

namespace {

constexpr int kDeadlock = 20;
constexpr DWORD kFinishMs = 10000;

struct Unload {
    trace_test::LoadedTraceModule* b;
    HANDLE locked;  // set once the loader lock is held
    HANDLE go;      // set when B may unload
};

// The loader lock held from before A's teardown, then B unloaded under it.
DWORD WINAPI UnloadUnderTheLoaderLock(void* p) {
    auto* u = static_cast<Unload*>(p);
    ULONG_PTR cookie = 0;
    if (LdrLockLoaderLock(0, nullptr, &cookie) != 0)
        return 1;
    SetEvent(u->locked);
    WaitForSingleObject(u->go, INFINITE);
    FreeLibrary(u->b->handle);
    u->b->handle = nullptr;
    LdrUnlockLoaderLock(0, cookie);
    return 0;
}

struct Detach {
    trace_test::LoadedTraceModule* a;
    HANDLE go;  // set when A may let go
};

// Started before the loader lock is taken: a thread cannot start while another holds it.
DWORD WINAPI DetachWhenTold(void* p) {
    auto* d = static_cast<Detach*>(p);
    WaitForSingleObject(d->go, INFINITE);
    d->a->detach();
    return 0;
}

bool FinishedWithin(HANDLE thread, DWORD ms) {
    return WaitForSingleObject(thread, ms) == WAIT_OBJECT_0;
}

// Once the loader lock is held, the process cannot end the ordinary way.
[[noreturn]] void EndNow(int code) {
    TerminateProcess(GetCurrentProcess(), code);
    ExitProcess(code);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    trace_test::LoadedTraceModule a, b;
    if (!a.Load("trace_module_a.dll") || !b.Load("trace_module_b.dll"))
        return 3;
    trace_test::TestModule m;
    trace_test::InitModule(&m, argv[1]);
    if (FAILED(a.setup(m.path, TRACE_ENABLED | TRACE_TO_FILE)) ||
        FAILED(b.setup(m.path, TRACE_ENABLED | TRACE_TO_FILE)))
        return 4;
    a.trace("\nfrom a");  // A's code makes the writer and the timer
    b.trace("\nfrom b");
    CTraceWriter* writer = a.writer();
    if (!writer || writer != b.writer() || !writer->m_hTimerQueue ||
        writer->m_pTimerOwner != a.identity())
        return 5;

    Detach detach = {&a, CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    HANDLE detacher = CreateThread(nullptr, 0, DetachWhenTold, &detach, 0, nullptr);
    Unload unload = {&b, CreateEventA(nullptr, TRUE, FALSE, nullptr),
                     CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    HANDLE unloader = CreateThread(nullptr, 0, UnloadUnderTheLoaderLock, &unload, 0, nullptr);
    if (!detacher || !unloader || WaitForSingleObject(unload.locked, 5000) != WAIT_OBJECT_0)
        EndNow(6);
    SetEvent(detach.go);
    // A has taken its timer out of the writer and now waits for the queue's thread.
    DWORD start = GetTickCount();
    while (writer->m_hTimerQueue && GetTickCount() - start < 5000)
        Sleep(1);
    if (writer->m_hTimerQueue)
        EndNow(7);
    Sleep(100);
    SetEvent(unload.go);
    // The threads would wait for each other for ever; so would the ending process.
    if (!FinishedWithin(unloader, kFinishMs) || !FinishedWithin(detacher, kFinishMs))
        EndNow(kDeadlock);
    std::string text = trace_test::ReadText(argv[1]);
    return text == std::string(trace_test::kBom) + "\r\nfrom a\r\nfrom b" ? 0 : 9;
}
