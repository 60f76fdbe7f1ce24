/*
 * Sets up files, module states and held locks for the tests of the shared writer. A test takes a
 * fresh path, fills a TestModule with it and attaches a log, then reads the file back. MappingName
 * rebuilds the name of the block where modules meet, so a test can open that block itself.
 */
#include "win32_file_support.h"

#include <cstdio>

#include "common/test_files.h"

namespace trace_test {

std::string FreshTracePath(const char* name) {
    std::string path = vt_test::TempDir() + "/trace_" + name + ".txt";
    DeleteFileA(path.c_str());
    return path;
}

void InitModule(TestModule* m, const std::string& path) {
    m->flags = 0;
    // The cut leaves room for the terminator. The cast below keeps bytes above 0x7F from being
    // sign-extended.
    size_t n = path.size() < kTracePathSize - 1 ? path.size() : kTracePathSize - 1;
    for (size_t i = 0; i < n; i++)
        m->path[i] = static_cast<unsigned char>(path[i]);
    m->path[n] = 0;
    m->module.pFlags = &m->flags;
}

std::string ReadText(const std::string& path) {
    std::vector<uint8_t> bytes = vt_test::ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

std::string WaitForText(const std::string& path, const std::string& text, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    std::string got = ReadText(path);
    // The unsigned difference stays right when the tick count wraps. On a timeout the last text
    // read is returned.
    while (got.find(text) == std::string::npos && GetTickCount() - start < timeoutMs) {
        Sleep(20);
        got = ReadText(path);
    }
    return got;
}

// A backslash would be taken as a namespace separator in an object name, so it becomes a slash:
// process 0x1A4 with C:\t.txt gives 000001A4.322.C:/t.txt.
std::string MappingName(const WCHAR* path) {
    char head[32];
    std::snprintf(head, sizeof(head), "%08X.322.", static_cast<unsigned>(GetCurrentProcessId()));
    std::string name = head;
    for (const WCHAR* p = path; *p; p++)
        name += *p == L'\\' ? '/' : static_cast<char>(*p);
    return name;
}

SharedWriterPair::SharedWriterPair(const std::string& path) {
    InitModule(&a, path);
    InitModule(&b, path);
    CTraceWriter* wa = logA.GetWriter(a.path, kTraceMappingTag);
    CTraceWriter* wb = logB.GetWriter(b.path, kTraceMappingTag);
    // Null if either attach failed or the two writers differ, so one check covers both.
    writer = wa && wa == wb ? wa : nullptr;
}

LockHeldOnAnotherThread::LockHeldOnAnotherThread(CCritSecEx* lock, DWORD holdMs)
    : m_pLock(lock),
      m_holdMs(holdMs),
      m_hReady(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      m_hThread(nullptr) {
    if (m_hReady)
        m_hThread = CreateThread(nullptr, 0, Hold, this, 0, nullptr);
    m_bHeld = m_hThread && WaitForSingleObject(m_hReady, 5000) == WAIT_OBJECT_0;
}

LockHeldOnAnotherThread::~LockHeldOnAnotherThread() {
    if (m_hThread) {
        // Hold still uses this object and the lock, so the thread must end before either goes
        // away.
        WaitForSingleObject(m_hThread, INFINITE);
        CloseHandle(m_hThread);
    }
    if (m_hReady)
        CloseHandle(m_hReady);
}

DWORD WINAPI LockHeldOnAnotherThread::Hold(void* p) {
    auto* self = static_cast<LockHeldOnAnotherThread*>(p);
    self->m_pLock->Lock();
    SetEvent(self->m_hReady);
    Sleep(self->m_holdMs);
    self->m_pLock->Unlock();
    return 0;
}

}  // namespace trace_test
