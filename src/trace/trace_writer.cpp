#include "trace/trace_writer.h"

#include <climits>
#include <cstring>
#include <new>

#include "trace/trace.h"

static_assert(sizeof(void*) != 4 || sizeof(CTraceWriter) == 168,
              "every module of the process shares this layout");

namespace {

constexpr DWORD kLockWaitMs = 1000;
constexpr DWORD kLockRetryMs = 100;
constexpr DWORD kOpenRetryMs = 1000;
constexpr DWORD kTickWaitMs = 1000;
const BYTE kUtf8Bom[3] = {0xEF, 0xBB, 0xBF};

HANDLE OpenTraceFile(const WCHAR* path) {
    // Others may read while we write; a second writer waits for the file.
    return CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// path becomes path, a backslash and its own last component (name and extension):
// c:\VornTrace.txt gives c:\VornTrace.txt\VornTrace.txt. FALSE, path unchanged, when
// there is no name or the result does not fit.
BOOL RebuildInsideDirectory(WCHAR* path) {
    int length = 0;
    int nameStart = 0;
    while (length < kTracePathSize && path[length]) {
        if (path[length] == L'\\' || path[length] == L'/' || path[length] == L':')
            nameStart = length + 1;
        length++;
    }
    int nameLength = length - nameStart;
    if (nameLength == 0 || length + 1 + nameLength >= kTracePathSize)
        return FALSE;
    path[length] = L'\\';
    std::memmove(path + length + 1, path + nameStart, nameLength * sizeof(WCHAR));
    path[length + 1 + nameLength] = 0;
    return TRUE;
}

BOOL IsDirectoryOrMadeOne(const WCHAR* path) {
    DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return CreateDirectoryW(path, nullptr);
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

CTraceWriter::CTraceWriter()
    : m_pPending(nullptr),
      m_flushClock(nullptr, -1, nullptr),
      m_cRef(0),
      m_hTimerQueue(nullptr),
      m_hTimer(nullptr),
      m_pTimerOwner(nullptr),
      m_cTimerCallbacks(0),
      m_bDirectoryFallback(1) {}

CTraceWriter::~CTraceWriter() {}

CTraceWriter* CTraceWriter::Create() {
    void* block = HeapAlloc(GetProcessHeap(), 0, sizeof(CTraceWriter));
    if (!block)
        return nullptr;
    return new (block) CTraceWriter();
}

LONG CTraceWriter::AddRef() {
    return InterlockedIncrement(&m_cRef);
}

LONG CTraceWriter::Release(const TraceModule* caller, BOOL unloading) {
    LONG remaining = InterlockedDecrement(&m_cRef);
    Stop(caller, unloading);
    if (remaining == 0) {
        // No module is left whose code a timer could run.
        if (m_hTimerQueue)
            TearDownTimer(unloading);
        WritePendingAndDelete(caller);
        this->~CTraceWriter();
        HeapFree(GetProcessHeap(), 0, this);
    }
    return remaining;
}

void CTraceWriter::Stop(const TraceModule* caller, BOOL unloading) {
    if (TakeLockWithin(kLockWaitMs)) {
        WritePendingAndDelete(caller);
        m_lock.Unlock();
    }
    // The timer calls into the owner's code, so it goes with the owner even when the
    // lock could not be had; the teardown takes no lock of its own.
    if (m_pTimerOwner == caller && m_hTimerQueue)
        TearDownTimer(unloading);
}

BOOL CTraceWriter::TakeLockWithin(DWORD ms) {
    DWORD start = GetTickCount();
    while (!m_lock.TryLock()) {
        Sleep(kLockRetryMs);
        if (GetTickCount() - start > ms)
            return FALSE;
    }
    return TRUE;
}

void CTraceWriter::WritePendingAndDelete(const TraceModule* caller) {
    if (!m_pPending)
        return;
    WriteBuffer(m_pPending, caller);
    delete m_pPending;
    m_pPending = nullptr;
}

void CTraceWriter::TearDownTimer(BOOL unloading) {
    // Ticks that start from now on skip their flush.
    LONG mark = InterlockedIncrement(&m_cTimerCallbacks);
    HANDLE queue = m_hTimerQueue;
    if (m_hTimer) {
        // Waits for a running callback to return.
        DeleteTimerQueueTimer(queue, m_hTimer, INVALID_HANDLE_VALUE);
        m_hTimer = nullptr;
    }
    m_pTimerOwner = nullptr;
    // Waits for the queue's thread too, so that none is left behind; not while the
    // module unloads.
    DeleteTimerQueueEx(queue, unloading ? nullptr : INVALID_HANDLE_VALUE);
    m_hTimerQueue = nullptr;
    if (mark > 1) {
        DWORD start = GetTickCount();
        LONG inside;
        do {
            InterlockedDecrement(&m_cTimerCallbacks);
            Sleep(10);
            inside = InterlockedIncrement(&m_cTimerCallbacks);
        } while (inside > 1 && GetTickCount() - start <= kTickWaitMs);
    }
    InterlockedDecrement(&m_cTimerCallbacks);
}

void CTraceWriter::Append(const char* text, const TraceModule* caller) {
    if (!text)
        return;
    CCritSecExLock hold(&m_lock);
    if (!m_pPending) {
        m_pPending = new (std::nothrow) CHeapBuffer;
        if (!m_pPending)
            return;  // the text is lost
    }
    size_t length = std::strlen(text);
    if (length > static_cast<size_t>(INT_MAX / 2))
        return;
    // Every character becomes at most two: CR and LF.
    BYTE* out;
    if (FAILED(m_pPending->GetWritePointer(&out, static_cast<int>(length) * 2)))
        return;
    BYTE* start = out;
    for (size_t i = 0; i < length; i++) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            *out++ = '\r';
            *out++ = '\n';
            if (c == '\r' && text[i + 1] == '\n')
                i++;
        } else {
            *out++ = static_cast<BYTE>(c);
        }
    }
    m_pPending->m_nSize += static_cast<int>(out - start);
    if (!m_hTimerQueue)
        StartFlushTimer(caller);  // without one the text waits for a flush or a release
}

HRESULT CTraceWriter::StartFlushTimer(const TraceModule* caller) {
    if (m_hTimerQueue)
        return S_OK;
    HANDLE queue = CreateTimerQueue();
    if (!queue)
        return E_OUTOFMEMORY;
    if (InterlockedCompareExchangePointer(&m_hTimerQueue, queue, nullptr) != nullptr) {
        DeleteTimerQueueEx(queue, INVALID_HANDLE_VALUE);
        return S_OK;
    }
    // Set before the timer exists, so that no tick finds the owner missing.
    m_pTimerOwner = caller;
    if (!CreateTimerQueueTimer(&m_hTimer, queue, OnFlushTimer, this, kFlushPeriodMs, kFlushPeriodMs,
                               WT_EXECUTEDEFAULT)) {
        m_hTimer = nullptr;
        m_pTimerOwner = nullptr;
        DeleteTimerQueueEx(queue, INVALID_HANDLE_VALUE);
        m_hTimerQueue = nullptr;
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

VOID CALLBACK CTraceWriter::OnFlushTimer(PVOID writer, BOOLEAN) {
    CTraceWriter* self = static_cast<CTraceWriter*>(writer);
    if (!self)
        return;
    if (InterlockedIncrement(&self->m_cTimerCallbacks) <= 1) {
        const TraceModule* owner = self->m_pTimerOwner;
        if (owner)
            self->Flush(TRUE, owner);
    }
    InterlockedDecrement(&self->m_cTimerCallbacks);
}

void CTraceWriter::Flush(BOOL fromTimer, const TraceModule* caller) {
    CHeapBuffer local;
    m_lock.Lock();
    if (m_pPending && m_pPending->m_nSize > 0 &&
        (!fromTimer || m_flushClock.GetElapsedMs() > kMinFlushGapMs))
        local.Swap(m_pPending);
    m_lock.Unlock();
    // The file is written outside the lock, so that callers never wait on the disk.
    WriteBuffer(&local, caller);
}

void CTraceWriter::WriteBuffer(CHeapBuffer* buffer, const TraceModule* caller) {
    if (!buffer || buffer->m_nSize <= 0)
        return;
    WriteToFile(reinterpret_cast<const char*>(buffer->m_pData), buffer->m_nSize, caller);
    buffer->Empty();
    m_flushClock.Restart();
}

void CTraceWriter::WriteToFile(const char* data, int length, const TraceModule* caller) {
    if (!caller || !data || length <= 0)
        return;
    WCHAR* path = caller->pFilePath;
    DWORD deadline = GetTickCount() + kOpenRetryMs;
    HANDLE file = OpenTraceFile(path);
    while (file == INVALID_HANDLE_VALUE && m_bDirectoryFallback) {
        DWORD error = GetLastError();
        if (error == ERROR_ACCESS_DENIED) {
            // A directory in the file's place: write the file inside it, once per writer.
            if (!IsDirectoryOrMadeOne(path) || !RebuildInsideDirectory(path))
                return;
            m_bDirectoryFallback = 0;
        } else if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
            if (static_cast<LONG>(GetTickCount() - deadline) >= 0)
                return;
            Sleep(1);
        } else {
            return;
        }
        file = OpenTraceFile(path);
    }
    if (file == INVALID_HANDLE_VALUE)
        return;
    LARGE_INTEGER size;
    DWORD written;
    if (GetFileSizeEx(file, &size) && size.QuadPart == 0)
        WriteFile(file, kUtf8Bom, sizeof(kUtf8Bom), &written, nullptr);
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    SetFilePointerEx(file, zero, nullptr, FILE_END);
    WriteFile(file, data, static_cast<DWORD>(length), &written, nullptr);
    CloseHandle(file);
}
