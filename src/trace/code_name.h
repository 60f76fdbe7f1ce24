// CodeName: one row of a naming table. Every table is held in ascending unsigned order
// of code, one row per code, so that FindCodeName can search it by halves.
#pragma once

#include "platform/vt_platform.h"

struct CodeName {
    DWORD code;
    const char* text;
};

// The row with that code, or NULL (also for a NULL table or a count below 1).
const CodeName* FindCodeName(DWORD code, const CodeName* table, int count);
