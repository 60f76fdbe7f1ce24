#include "trace/trace_writer.h"

#include <climits>
#include <cstring>
#include <new>

#include "trace/trace_format.h"

namespace {

// Marks a live writer of this layout; cleared when the writer is destroyed.
constexpr DWORD kTraceWriterSignature = 0x31575456;  // "VTW1"
constexpr DWORD kOpenRetryMs = 1000;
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

// A write given up loses its text: the debugger hears of it, so that a file with lines
// missing can be told from a program that wrote none.
void ReportLostText(const WCHAR* path, int length, DWORD error) {
    char text[kTracePathSize * 3 + 96];
    if (TraceFormat(text, sizeof(text),
                    "\nVornTrace: %d bytes of trace text not written to %ls (error %lu)\n", length,
                    path, static_cast<unsigned long>(error)) ||
        TraceFormat(text, sizeof(text),
                    "\nVornTrace: %d bytes of trace text not written (error %lu)\n", length,
                    static_cast<unsigned long>(error)))
        OutputDebugStringA(text);
}

BOOL IsDirectoryOrMadeOne(const WCHAR* path) {
    DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return CreateDirectoryW(path, nullptr);
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Room for n more bytes behind the text; NULL, the text unchanged, when the process
// heap cannot give it. The block at least doubles, so appending stays linear.
BYTE* ReservePending(TracePendingText* text, int n) {
    if (n > INT_MAX - text->nSize)
        return nullptr;
    int needed = text->nSize + n;
    if (needed > text->nCapacity) {
        int capacity = text->nCapacity > INT_MAX / 2 ? INT_MAX : text->nCapacity * 2;
        if (capacity < needed)
            capacity = needed;
        HANDLE heap = GetProcessHeap();
        void* block = text->pData ? HeapReAlloc(heap, 0, text->pData, capacity)
                                  : HeapAlloc(heap, 0, capacity);
        if (!block)
            return nullptr;
        text->pData = static_cast<BYTE*>(block);
        text->nCapacity = capacity;
    }
    return text->pData + text->nSize;
}

void FreePending(TracePendingText* text) {
    if (text->pData)
        HeapFree(GetProcessHeap(), 0, text->pData);
    text->pData = nullptr;
    text->nSize = 0;
    text->nCapacity = 0;
}

}  // namespace

CTraceWriter::CTraceWriter()
    : m_dwSignature(kTraceWriterSignature),
      m_pending{nullptr, 0, 0},
      m_flushClock(nullptr, -1, nullptr),
      m_cRef(0),
      m_hTimerQueue(nullptr),
      m_hTimer(nullptr),
      m_pTimerOwner(nullptr),
      m_cTimerCallbacks(0),
      m_bDirectoryFallback(1),
      m_szFilePath{} {}

CTraceWriter::~CTraceWriter() {
    m_dwSignature = 0;
}

CTraceWriter* CTraceWriter::Create(const WCHAR* path) {
    if (!path)
        return nullptr;
    int length = 0;
    while (length < kTracePathSize && path[length])
        length++;
    if (length == kTracePathSize)
        return nullptr;  // a cut path would name another file
    void* block = HeapAlloc(GetProcessHeap(), 0, sizeof(CTraceWriter));
    if (!block)
        return nullptr;
    CTraceWriter* writer = new (block) CTraceWriter();
    std::memcpy(writer->m_szFilePath, path, (length + 1) * sizeof(WCHAR));
    return writer;
}

BOOL CTraceWriter::IsWriter(const void* p) {
    if (!p)
        return FALSE;
    // HeapValidate reads only the heap's own bookkeeping: an address outside the heap,
    // or inside a block but not at its start, is refused without being dereferenced.
    HANDLE heap = GetProcessHeap();
    if (!HeapValidate(heap, 0, p))
        return FALSE;
    SIZE_T size = HeapSize(heap, 0, p);
    if (size == static_cast<SIZE_T>(-1) || size < sizeof(CTraceWriter))
        return FALSE;
    return static_cast<const CTraceWriter*>(p)->m_dwSignature == kTraceWriterSignature;
}

LONG CTraceWriter::AddRef() {
    return InterlockedIncrement(&m_cRef);
}

LONG CTraceWriter::DropReference() {
    m_lock.Lock();
    LONG remaining = InterlockedDecrement(&m_cRef);
    m_lock.Unlock();
    return remaining;
}

void CTraceWriter::Destroy(BOOL unloading) {
    // No module is left whose code a timer could run; a timer left by one that never
    // held a reference goes now, before the writer's memory does.
    TearDownTimer(nullptr, unloading);
    WritePending(TRUE);
    FreePending(&m_pending);
    this->~CTraceWriter();
    HeapFree(GetProcessHeap(), 0, this);
}

void CTraceWriter::Stop(const TraceModule* caller, BOOL unloading) {
    // The caller's timer first: its ticks run the caller's code.
    TearDownTimer(caller, unloading);
    CCritSecExLock hold(&m_lock);
    WritePending(TRUE);
}

void CTraceWriter::WriteAtProcessEnd() {
    if (!m_lock.TryLock())
        return;  // a thread ended holding it: its text cannot be had safely
    WritePending(FALSE);
    m_lock.Unlock();
}

void CTraceWriter::WritePending(BOOL mayWait) {
    if (m_pending.nSize <= 0)
        return;
    WriteToFile(reinterpret_cast<const char*>(m_pending.pData), m_pending.nSize, mayWait);
    m_pending.nSize = 0;
    m_flushClock.Restart();
}

void CTraceWriter::TearDownTimer(const TraceModule* owner, BOOL unloading) {
    HANDLE queue;
    HANDLE timer;
    {
        CCritSecExLock hold(&m_lock);
        queue = m_hTimerQueue;
        if (!queue || (owner && m_pTimerOwner != owner))
            return;
        timer = m_hTimer;
        m_hTimerQueue = nullptr;
        m_hTimer = nullptr;
        m_pTimerOwner = nullptr;
    }
    // Outside the lock, which a running tick may be waiting for. Ticks that start from
    // now on skip their flush.
    InterlockedIncrement(&m_cTimerCallbacks);
    if (timer)
        DeleteTimerQueueTimer(queue, timer, INVALID_HANDLE_VALUE);  // waits for a tick
    // Waits for the queue's thread too, so that none is left behind; not while the
    // module unloads.
    DeleteTimerQueueEx(queue, unloading ? nullptr : INVALID_HANDLE_VALUE);
    InterlockedDecrement(&m_cTimerCallbacks);
}

void CTraceWriter::Append(const char* text, const TraceModule* caller) {
    if (!text)
        return;
    CCritSecExLock hold(&m_lock);
    size_t length = std::strlen(text);
    if (length > static_cast<size_t>(INT_MAX / 2))
        return;
    // Every character becomes at most two: CR and LF.
    BYTE* out = ReservePending(&m_pending, static_cast<int>(length) * 2);
    if (!out)
        return;  // the text is lost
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
    m_pending.nSize += static_cast<int>(out - start);
    if (!m_hTimerQueue)
        StartFlushTimer(caller);  // without one the text waits for a flush or a release
}

HRESULT CTraceWriter::StartFlushTimer(const TraceModule* caller) {
    CCritSecExLock hold(&m_lock);
    if (m_hTimerQueue)
        return S_OK;
    HANDLE queue = CreateTimerQueue();
    if (!queue)
        return E_OUTOFMEMORY;
    // Set before the timer exists, so that no tick finds the owner missing.
    m_hTimerQueue = queue;
    m_pTimerOwner = caller;
    if (!CreateTimerQueueTimer(&m_hTimer, queue, OnFlushTimer, this, kFlushPeriodMs, kFlushPeriodMs,
                               WT_EXECUTEDEFAULT)) {
        m_hTimer = nullptr;
        m_pTimerOwner = nullptr;
        m_hTimerQueue = nullptr;
        DeleteTimerQueueEx(queue, INVALID_HANDLE_VALUE);
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

VOID CALLBACK CTraceWriter::OnFlushTimer(PVOID writer, BOOLEAN) {
    CTraceWriter* self = static_cast<CTraceWriter*>(writer);
    if (!self)
        return;
    if (InterlockedIncrement(&self->m_cTimerCallbacks) <= 1)
        self->Flush(TRUE);
    InterlockedDecrement(&self->m_cTimerCallbacks);
}

void CTraceWriter::Flush(BOOL fromTimer) {
    TracePendingText local = {nullptr, 0, 0};
    m_lock.Lock();
    if (m_pending.nSize > 0 && (!fromTimer || m_flushClock.GetElapsedMs() > kMinFlushGapMs)) {
        local = m_pending;
        m_pending = TracePendingText{nullptr, 0, 0};
    }
    m_lock.Unlock();
    // The file is written outside the lock, so that callers never wait on the disk.
    if (local.nSize > 0) {
        WriteToFile(reinterpret_cast<const char*>(local.pData), local.nSize);
        m_flushClock.Restart();
    }
    FreePending(&local);
}

void CTraceWriter::CopyPath(WCHAR* path) {
    CCritSecExLock hold(&m_lock);
    std::memcpy(path, m_szFilePath, sizeof(m_szFilePath));
}

BOOL CTraceWriter::MoveIntoDirectory(WCHAR* path) {
    CCritSecExLock hold(&m_lock);
    if (m_bDirectoryFallback) {
        // A directory in the file's place: write the file inside it, once per writer.
        if (!IsDirectoryOrMadeOne(m_szFilePath) || !RebuildInsideDirectory(m_szFilePath))
            return FALSE;
        m_bDirectoryFallback = 0;
    } else if (std::memcmp(path, m_szFilePath, sizeof(m_szFilePath)) == 0) {
        return FALSE;  // the fallback's path already: nothing else to try
    }
    // Moved here or by another thread since the path was copied: the new one is opened.
    std::memcpy(path, m_szFilePath, sizeof(m_szFilePath));
    return TRUE;
}

void CTraceWriter::WriteToFile(const char* data, int length, BOOL mayWait) {
    if (!data || length <= 0)
        return;
    WCHAR path[kTracePathSize];
    CopyPath(path);
    DWORD deadline = GetTickCount() + kOpenRetryMs;
    BOOL moved = FALSE;
    HANDLE file = OpenTraceFile(path);
    while (file == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        BOOL again = FALSE;
        if (error == ERROR_ACCESS_DENIED && !moved) {
            again = MoveIntoDirectory(path);
            moved = TRUE;
        } else if ((error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) && mayWait &&
                   static_cast<LONG>(GetTickCount() - deadline) < 0) {
            // Another writer has the file, of this process or another, the file inside
            // the directory as any other: retried until a second from the start.
            Sleep(1);
            again = TRUE;
        }
        if (!again) {
            ReportLostText(path, length, error);
            return;
        }
        file = OpenTraceFile(path);
    }
    LARGE_INTEGER size;
    DWORD written;
    if (GetFileSizeEx(file, &size) && size.QuadPart == 0)
        WriteFile(file, kUtf8Bom, sizeof(kUtf8Bom), &written, nullptr);
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    SetFilePointerEx(file, zero, nullptr, FILE_END);
    if (!WriteFile(file, data, static_cast<DWORD>(length), &written, nullptr)) {
        ReportLostText(path, length, GetLastError());
    } else if (written != static_cast<DWORD>(length)) {
        ReportLostText(path, length - static_cast<int>(written), ERROR_HANDLE_DISK_FULL);
    }
    CloseHandle(file);
}
