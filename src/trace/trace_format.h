// Bounded printf-style formatting for the trace library's fixed buffers.
#pragma once

#include <cstdarg>

#include "buffers/base_buffer.h"

// Formats into dst (size bytes, at least 1). The text is always terminated: a longer
// text is cut at size - 1 characters, and a format error leaves dst empty. FALSE on a
// format error.
BOOL TraceFormatV(char* dst, int size, const char* format, va_list args) VT_PRINTF_FORMAT(3, 0);
BOOL TraceFormat(char* dst, int size, const char* format, ...) VT_PRINTF_FORMAT(3, 4);
