// TraceModule: what the shared writer needs to know of the module whose code calls it:
// its switch word and its trace-file path. Every module has one; the writer compares
// the address with its timer owner to tell whether the timer is that module's.
#pragma once

#include "platform/vt_platform.h"

struct TraceModule {
    DWORD* pFlags;
    WCHAR* pFilePath;  // kTracePathSize characters
};

// This module's own.
extern TraceModule g_TraceModule;
