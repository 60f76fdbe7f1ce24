// CSharedTraceLog: a module's link to the process-wide writer of its trace file. The
// writer is found through an 8-byte named mapping whose name holds the process id, the
// tag and the path, so modules of one process naming one file meet there and other
// processes never do. The module holds at most one reference.
#pragma once

#include "platform/vt_platform.h"

#ifdef _WIN32

#include "trace/trace_module.h"
#include "trace/trace_writer.h"

// The named block; every module of the process reads it with this layout.
struct SharedTraceBlock {
    CTraceWriter* volatile pWriter;  // 0: none
    volatile LONG nSpin;             // interlocked only; 0: free
};

class CSharedTraceLog {
public:
    explicit CSharedTraceLog(const TraceModule* module);
    ~CSharedTraceLog();
    CSharedTraceLog(const CSharedTraceLog&) = delete;
    CSharedTraceLog& operator=(const CSharedTraceLog&) = delete;

    // The module's writer, attaching first if needed; NULL while closing or when no
    // writer can be had.
    CTraceWriter* GetWriter(const WCHAR* path, int tag);
    // Drops the module's reference and closes its mapping; does nothing unattached.
    // Once closing (unload), the writer does not wait for its timer queue's thread.
    void Detach();

    CRITICAL_SECTION m_cs;
    HANDLE m_hMapping;
    CTraceWriter* volatile m_pWriter;
    int m_bClosing;
    const TraceModule* m_pModule;
};

// This module's own, detached by TraceDetachModule and at unload.
extern CSharedTraceLog g_SharedTraceLog;

// Appends text unchanged (no prefix, no switch test) through this module's writer.
void AppendToTraceFile(const char* text);

#endif
