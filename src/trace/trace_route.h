// The platform side of TraceOutput: where a finished line goes.
#pragma once

#include "platform/vt_platform.h"

// Debugger and shared trace file, as the switches with the forced bits say; the host
// build has neither.
void TraceRouteLine(const char* line, DWORD forced);
