// A process of its own for the trace tests: it loads a trace module, leaves a line
// pending in the shared writer and ends with ExitProcess. With "held", a thread holds
// the writer's lock and the block's spin lock when the process ends, as a thread that
// the ending process has already stopped might. Arguments: the trace file, "free" or
// "held", and the name of an event set just before the process ends.
#include "trace/shared_trace_log.h"
#include "trace_module_loader.h"
#include "win32_file_support.h"

namespace {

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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4)
        return 2;
    // Never unloaded: the process ends with it.
    auto& module = *new trace_test::LoadedTraceModule;
    if (!module.Load("trace_module_a.dll"))
        return 3;
    trace_test::TestModule m;
    trace_test::InitModule(&m, argv[1]);
    if (FAILED(module.setup(m.path, TRACE_ENABLED | TRACE_TO_FILE)))
        return 5;
    module.trace("\npending at exit");
    if (std::string(argv[2]) == "held") {
        HANDLE mapping =
            OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, trace_test::MappingName(m.path).c_str());
        Held held = {module.writer(), nullptr, CreateEventA(nullptr, TRUE, FALSE, nullptr)};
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
