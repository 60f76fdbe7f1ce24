// The platform side of TraceOutput: where a finished line goes.
#pragma once

// Debugger and shared trace file, as the switches say; the host build has neither.
void TraceRouteLine(const char* line);
