// CSharedTraceLog: a module's link to the process-wide writer of its trace file. The
// writer is found through a small named mapping whose name holds the process id, the
// tag and the path, so modules of one process naming one file meet there. A mapping of
// that name that is not this process's own block (someone else made it, or its writer
// address is not a live writer) is never followed, and one that the module neither made
// nor can validate is never written to: the module then runs with file output off. The
// module holds at most one reference.
#pragma once

#include "platform/vt_platform.h"

#ifdef _WIN32

#include "trace/trace_module.h"
#include "trace/trace_writer.h"

// The named block; every module of the process reads it with this layout.
struct SharedTraceBlock {
    volatile LONG nMagic;            // kSharedTraceBlockMagic once signed by its maker
    volatile LONG nOwnerProcess;     // the id of the maker's process
    CTraceWriter* volatile pWriter;  // 0: none
    volatile LONG nSpin;             // interlocked only; 0: free
};

// Names this layout: a block of another layout, or of no module, carries another value.
constexpr LONG kSharedTraceBlockMagic = 0x42545256;  // "VRTB"

class CSharedTraceLog {
public:
    explicit CSharedTraceLog(const TraceModule* module);
    ~CSharedTraceLog();
    CSharedTraceLog(const CSharedTraceLog&) = delete;
    CSharedTraceLog& operator=(const CSharedTraceLog&) = delete;

    // The module's writer, attaching first if needed; NULL while closing, once the
    // module has refused a block, or when no writer can be had.
    CTraceWriter* GetWriter(const WCHAR* path, int tag);
    // Appends text through the module's writer, attaching first if needed. The
    // module's lock is held throughout, so that a Detach on another thread cannot let
    // the writer go (nor a timer start for a module that has let go) in the middle.
    void Append(const WCHAR* path, int tag, const char* text);
    // The same for a flush asked for: the pending text written at once.
    void Flush(const WCHAR* path, int tag);
    // Drops the module's reference and closes its mapping; does nothing unattached.
    // Takes the module's lock and the block's spin lock, however long they are held,
    // but never waits for the timer queue's thread while it holds the block's lock;
    // once closing (unload), it does not wait for that thread at all.
    void Detach();

    CRITICAL_SECTION m_cs;
    HANDLE m_hMapping;
    SharedTraceBlock* m_pBlock;  // the block's view, mapped while attached
    CTraceWriter* volatile m_pWriter;
    int m_bClosing;
    int m_bRefused;  // a block that is not this process's own was found: no file output
    const TraceModule* m_pModule;
};

// This module's own, detached by TraceDetachModule and at unload.
extern CSharedTraceLog g_SharedTraceLog;

// Appends text unchanged (no prefix, no switch test) through this module's writer.
void AppendToTraceFile(const char* text);

#endif
