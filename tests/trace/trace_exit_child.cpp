// A process of its own for the trace tests: it loads a trace module, leaves a line
// pending in the shared writer and ends with ExitProcess. With "held", a thread holds
// the writer's lock and the block's spin lock when the process ends, as a thread that
// the ending process has already stopped might. Arguments: the trace file, "free" or
// "held", and the name of an event set just before the process ends.
#include "trace/shared_trace_log.h"
#include "win32_file_support.h"

namespace {

typedef HRESULT (*SetupFn)(const WCHAR*, DWORD);
typedef void (*TraceFn)(const char*);
typedef CTraceWriter* (*WriterFn)();

struct Held {
    CTraceWriter* writer;
    SharedTraceBlock* block;
    HANDLE ready;
};

DWORD WINAPI HoldForEver(void* p) {
    auto* held = static_cast<Held*>(p);
    held->writer->m_lock.Lock();
    InterlockedIncrement(&held->block->nSpin);
    SetEvent(held->ready);
    Sleep(INFINITE);
    return 0;
}

template <typename Fn>
Fn Export(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4)
        return 2;
    char self[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string dir(self, n);
    dir = dir.substr(0, dir.find_last_of("\\/") + 1);
    HMODULE module = LoadLibraryA((dir + "trace_module_a.dll").c_str());
    if (!module)
        return 3;
    auto setup = Export<SetupFn>(module, "TestModuleSetup");
    auto trace = Export<TraceFn>(module, "TestModuleTrace");
    auto writer = Export<WriterFn>(module, "TestModuleWriter");
    if (!setup || !trace || !writer)
        return 4;
    trace_test::TestModule m;
    trace_test::InitModule(&m, argv[1]);
    if (FAILED(setup(m.path, TRACE_ENABLED | TRACE_TO_FILE)))
        return 5;
    trace("\npending at exit");
    if (std::string(argv[2]) == "held") {
        HANDLE mapping =
            OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, trace_test::MappingName(m.path).c_str());
        Held held = {writer(), nullptr, CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        if (mapping)
            held.block = static_cast<SharedTraceBlock*>(
                MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(SharedTraceBlock)));
        if (!held.writer || !held.block || !held.ready)
            return 6;
        if (!CreateThread(nullptr, 0, HoldForEver, &held, 0, nullptr) ||
            WaitForSingleObject(held.ready, 5000) != WAIT_OBJECT_0)
            return 7;
    }
    HANDLE ending = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[3]);
    if (!ending)
        return 8;
    SetEvent(ending);
    ExitProcess(0);
}
