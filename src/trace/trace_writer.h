// CTraceWriter: the one writer per process and trace file that all modules share. It
// collects finished lines and appends them to the file from a 500 ms timer-queue timer.
// It lives on the process heap and holds nothing that belongs to a module: no virtual
// functions, no module allocator, its pending text in plain process-heap memory and its
// own copy of the file's path. Every module works on it with its own code, so it
// outlives any of them; each call that can start or stop a timer names the module that
// makes it, because a timer runs the code of the module that started it.
#pragma once

#include "platform/vt_platform.h"

#ifdef _WIN32

#include "trace/crit_sec_ex.h"
#include "trace/stopwatch.h"
#include "trace/trace.h"
#include "trace/trace_module.h"

// Text waiting for the file, in a block of the process heap that any module's code can
// grow and free.
struct TracePendingText {
    BYTE* pData;
    int nSize;
    int nCapacity;
};

class CTraceWriter {
public:
    // A new writer on the process heap for the file at path, or NULL.
    static CTraceWriter* Create(const WCHAR* path);
    // TRUE when p is the start of a live writer of this layout on the process heap. An
    // address read from shared memory is checked with this before it is used.
    static BOOL IsWriter(const void* p);

    LONG AddRef();
    // A module lets go in three steps. Stop first: the module's own timer torn down
    // (waiting for a running tick, and for the timer queue's thread unless the module
    // is unloading: under the loader lock that thread cannot end), then the pending
    // text written. It waits, so no lock that another module may wait for is held
    // across it, the block's above all: a module unloading under the loader lock waits
    // for the block, and the queue's thread waits for the loader lock.
    void Stop(const TraceModule* caller, BOOL unloading = FALSE);
    // Then the reference, under the block's lock; returns the remaining count.
    LONG DropReference();
    // At 0, once the block no longer leads to the writer, and outside the block's lock:
    // any timer left torn down, the pending text written, the memory freed.
    void Destroy(BOOL unloading);
    // Adds a finished line with its line ends made CR LF; starts the timer when there
    // is none.
    void Append(const char* text, const TraceModule* caller);
    // From the timer only when more than kMinFlushGapMs have passed since the last write.
    void Flush(BOOL fromTimer);
    static VOID CALLBACK OnFlushTimer(PVOID writer, BOOLEAN fired);
    HRESULT StartFlushTimer(const TraceModule* caller);
    // Opens, appends to and closes the file. A file that another writer holds is waited
    // for up to a second (not at all without mayWait); a text that cannot be written is
    // lost, and the debugger output says so.
    void WriteToFile(const char* data, int length, BOOL mayWait = TRUE);
    // The process is ending and its other threads are gone, perhaps holding the lock:
    // the pending text is written when the lock is free, and nothing waits or sleeps.
    void WriteAtProcessEnd();

    static constexpr DWORD kFlushPeriodMs = 500;
    static constexpr LONGLONG kMinFlushGapMs = 50;

    DWORD m_dwSignature;  // kTraceWriterSignature while the writer lives
    CCritSecEx m_lock;    // guards the pending text, the timer fields and the path
    TracePendingText m_pending;
    CStopwatch m_flushClock;
    LONG m_cRef;
    HANDLE m_hTimerQueue;
    HANDLE m_hTimer;
    const TraceModule* m_pTimerOwner;
    LONG m_cTimerCallbacks;
    int m_bDirectoryFallback;
    // The file every module sharing the writer appends to; the directory fallback
    // rewrites it here, once, for all of them.
    WCHAR m_szFilePath[kTracePathSize];

private:
    CTraceWriter();
    ~CTraceWriter();
    // Writes the pending text and empties it; with the lock held, or alone at the end.
    void WritePending(BOOL mayWait);
    // Takes the timer out of the writer when owner may tear it down (any owner when
    // owner is NULL), then deletes it, waiting for a running tick.
    void TearDownTimer(const TraceModule* owner, BOOL unloading);
    // The path to open, copied under the lock.
    void CopyPath(WCHAR* path);
    // After an access-denied open of path: the directory fallback (once per writer),
    // and the path to open now in path; FALSE when there is nothing else to try.
    BOOL MoveIntoDirectory(WCHAR* path);
};

#endif
