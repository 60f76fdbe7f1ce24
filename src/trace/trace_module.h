// TraceModule: what the shared writer needs to know of the module whose code calls it.
// Every module has one; the writer compares the address with its timer owner to tell
// whether the timer is that module's, and never reads through it.
#pragma once

#include "platform/vt_platform.h"

struct TraceModule {
    DWORD* pFlags;
};

// This module's own.
extern TraceModule g_TraceModule;
