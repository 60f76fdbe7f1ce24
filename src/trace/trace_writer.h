// CTraceWriter: the one writer per process and trace file that all modules share. It
// collects finished lines and appends them to the file from a 500 ms timer-queue timer.
// It lives on the process heap and has no virtual functions, so that every module can
// work on it with its own code; each call names the module that makes it.
#pragma once

#include "platform/vt_platform.h"

#ifdef _WIN32

#include "buffers/heap_buffer.h"
#include "trace/crit_sec_ex.h"
#include "trace/stopwatch.h"
#include "trace/trace_module.h"

class CTraceWriter {
public:
    // A new writer on the process heap, or NULL.
    static CTraceWriter* Create();

    LONG AddRef();
    // Drops one module's reference: pending text written, the module's own timer torn
    // down; the writer is destroyed at 0. Returns the remaining count. While the module
    // unloads (under the loader lock) the timer queue's thread is not waited for: its
    // exit would need that lock. Its timer is gone by then, so it runs no module code.
    LONG Release(const TraceModule* caller, BOOL unloading = FALSE);
    // Adds a finished line with its line ends made CR LF; starts the timer when there
    // is none.
    void Append(const char* text, const TraceModule* caller);
    // From the timer only when more than kMinFlushGapMs have passed since the last write.
    void Flush(BOOL fromTimer, const TraceModule* caller);
    static VOID CALLBACK OnFlushTimer(PVOID writer, BOOLEAN fired);
    HRESULT StartFlushTimer(const TraceModule* caller);
    void WriteToFile(const char* data, int length, const TraceModule* caller);
    void WriteBuffer(CHeapBuffer* buffer, const TraceModule* caller);
    // What Release does before the destruction step, without dropping a reference.
    void Stop(const TraceModule* caller, BOOL unloading = FALSE);

    static constexpr DWORD kFlushPeriodMs = 500;
    static constexpr LONGLONG kMinFlushGapMs = 50;

    CCritSecEx m_lock;
    CHeapBuffer* m_pPending;
    CStopwatch m_flushClock;
    LONG m_cRef;
    HANDLE m_hTimerQueue;
    HANDLE m_hTimer;
    const TraceModule* m_pTimerOwner;
    LONG m_cTimerCallbacks;
    int m_bDirectoryFallback;

private:
    CTraceWriter();
    ~CTraceWriter();
    // Writes and deletes the pending buffer; under the lock, or alone at destruction.
    void WritePendingAndDelete(const TraceModule* caller);
    void TearDownTimer(BOOL unloading);
    BOOL TakeLockWithin(DWORD ms);
};

#endif
