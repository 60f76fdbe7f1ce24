// Trace files of the Windows tests: each test has its own file in the scratch folder,
// removed before the test, and a module of its own to name it.
#pragma once

#include <string>
#include <vector>

#include "trace/crit_sec_ex.h"
#include "trace/shared_trace_log.h"
#include "trace/trace.h"
#include "trace/trace_module.h"

namespace trace_test {

struct TestModule {
    DWORD flags;
    WCHAR path[kTracePathSize];
    TraceModule module;
};

// Narrow path of a fresh scratch file (removed if it is there).
std::string FreshTracePath(const char* name);
// A module whose trace-file path is path.
void InitModule(TestModule* m, const std::string& path);
std::string ReadText(const std::string& path);
// Polls the file until it holds text, for up to timeoutMs.
std::string WaitForText(const std::string& path, const std::string& text, DWORD timeoutMs);
// The mapping name the writer is found by: process id, tag 322 and the path with slashes.
std::string MappingName(const WCHAR* path);

const char kBom[] = "\xEF\xBB\xBF";

// Two modules of this process naming one file, both attached to its writer.
struct SharedWriterPair {
    explicit SharedWriterPair(const std::string& path);
    TestModule a, b;
    CSharedTraceLog logA{&a.module};
    CSharedTraceLog logB{&b.module};
    CTraceWriter* writer = nullptr;  // NULL unless both got one and the same writer
};

// Another thread holds lock for holdMs from construction; the destructor waits for it.
class LockHeldOnAnotherThread {
public:
    LockHeldOnAnotherThread(CCritSecEx* lock, DWORD holdMs);
    ~LockHeldOnAnotherThread();
    LockHeldOnAnotherThread(const LockHeldOnAnotherThread&) = delete;
    LockHeldOnAnotherThread& operator=(const LockHeldOnAnotherThread&) = delete;
    // The lock is held.
    bool ok() const { return m_bHeld; }

private:
    static DWORD WINAPI Hold(void* self);
    CCritSecEx* m_pLock;
    DWORD m_holdMs;
    HANDLE m_hReady;
    HANDLE m_hThread;
    bool m_bHeld = false;
};

}  // namespace trace_test
