#include "trace_module_loader.h"

namespace trace_test {
namespace {

template <typename Fn>
Fn Export(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

std::string TestBinaryDir() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path, n);
    return s.substr(0, s.find_last_of("\\/") + 1);
}

LoadedTraceModule::~LoadedTraceModule() {
    if (handle)
        FreeLibrary(handle);
}

bool LoadedTraceModule::Load(const char* name) {
    handle = LoadLibraryA((TestBinaryDir() + name).c_str());
    if (!handle)
        return false;
    setup = Export<SetupFn>(handle, "TestModuleSetup");
    trace = Export<TraceFn>(handle, "TestModuleTrace");
    flush = Export<VoidFn>(handle, "TestModuleFlush");
    detach = Export<VoidFn>(handle, "TestModuleDetach");
    writer = Export<WriterFn>(handle, "TestModuleWriter");
    identity = Export<IdentityFn>(handle, "TestModuleIdentity");
    return setup && trace && flush && detach && writer && identity;
}

bool StartTestChild(const char* exe, const std::string& args, PROCESS_INFORMATION* child) {
    std::string command = "\"" + TestBinaryDir() + exe + "\" " + args;
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    *child = PROCESS_INFORMATION{};
    return CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, child) != FALSE;
}

}  // namespace trace_test
