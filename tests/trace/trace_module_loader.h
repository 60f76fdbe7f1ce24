// The trace tests' own DLLs (trace_module_a.dll and trace_module_b.dll: modules with
// their own copies of the library) and child programs, found beside the running
// executable.
#pragma once

#include <windows.h>

#include <string>

#include "trace/trace_writer.h"

namespace trace_test {

// The folder of the running executable, with its trailing separator.
std::string TestBinaryDir();

// One test module loaded, with its exports; unloaded by the destructor unless it has
// been freed already (handle NULL).
struct LoadedTraceModule {
    typedef HRESULT (*SetupFn)(const WCHAR*, DWORD);
    typedef void (*TraceFn)(const char*);
    typedef void (*VoidFn)();
    typedef CTraceWriter* (*WriterFn)();
    typedef const void* (*IdentityFn)();

    HMODULE handle = nullptr;
    SetupFn setup = nullptr;        // sets the module's switches and its trace-file path
    TraceFn trace = nullptr;        // TracePrintf of a text
    VoidFn flush = nullptr;         // TraceFlush
    VoidFn detach = nullptr;        // TraceDetachModule
    WriterFn writer = nullptr;      // the module's writer, NULL when not attached
    IdentityFn identity = nullptr;  // the module's TraceModule, as a timer owner

    LoadedTraceModule() = default;
    LoadedTraceModule(const LoadedTraceModule&) = delete;
    LoadedTraceModule& operator=(const LoadedTraceModule&) = delete;
    ~LoadedTraceModule();

    // Loads name from TestBinaryDir(); false when it or one of its exports is missing.
    bool Load(const char* name);
};

// Starts exe, a file name in TestBinaryDir(), with the command-line arguments args.
bool StartTestChild(const char* exe, const std::string& args, PROCESS_INFORMATION* child);

}  // namespace trace_test
