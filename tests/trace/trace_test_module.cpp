// A module of its own for the tests: a DLL with its own copy of the trace library's
// state (switches, path, shared-log object, clock), as every module that links the
// library has. Two such DLLs in one process meet at one writer.
#include "trace/shared_trace_log.h"
#include "trace/trace.h"

extern "C" {

__declspec(dllexport) HRESULT TestModuleSetup(const WCHAR* path, DWORD flags) {
    TraceFlags = flags;
    return TraceSetFilePath(path);
}

__declspec(dllexport) void TestModuleTrace(const char* text) {
    TracePrintf("%s", text);
}

__declspec(dllexport) void TestModuleFlush() {
    TraceFlush(nullptr);
}

__declspec(dllexport) void TestModuleDetach() {
    TraceDetachModule();
}

__declspec(dllexport) CTraceWriter* TestModuleWriter() {
    return g_SharedTraceLog.m_pWriter;
}

__declspec(dllexport) const void* TestModuleIdentity() {
    return &g_TraceModule;
}

}  // extern "C"
