// Numbers as readable text for trace lines: times, sizes, 64-bit values. Each text
// lives in one of the function's own rotating buffers and stays valid until the
// function has been called as many times again as it has buffers; nothing is freed.
#pragma once

#include "platform/vt_platform.h"

// "999ms", "1.500s", "-1.500s"; the empty text when TRACE_ENABLED is clear. Its
// buffers are the calling thread's.
const char* MsToText(LONGLONG ms);
// Digit groups ("1 234 567") while TRACE_EXACT_SIZES is set, else bytes, KB or MB;
// the sentinels near the 64-bit limits by name ("MAX_INT64", "MIN_INT64/2-").
const char* SizeToText(LONGLONG size);
const char* Int64ToText(LONGLONG value);
const char* UInt64ToText(ULONGLONG value);
const char* DoubleToText(double value);
