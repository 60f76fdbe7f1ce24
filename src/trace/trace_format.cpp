/*
 * Wraps the C library's bounded formatter so that a dst with room for at least one byte ends up
 * holding terminated text, even on failure.
 */
#include "trace/trace_format.h"

#include <cstdio>

BOOL TraceFormatV(char* dst, int size, const char* format, va_list args) {
    if (!dst || size < 1)
        return FALSE;
    dst[0] = 0;
    if (!format)
        return FALSE;
#ifdef __MINGW32__
    // msvcrt's formatter leaves a cut text unterminated; mingw's own one does not.
    int n = __mingw_vsnprintf(dst, static_cast<size_t>(size), format, args);
#else
    int n = std::vsnprintf(dst, static_cast<size_t>(size), format, args);
#endif
    if (n < 0) {
        dst[0] = 0;
        return FALSE;
    }
    // A cut text still counts as success: with size 4, "12345" becomes "123" and the result is
    // TRUE.
    dst[size - 1] = 0;
    return TRUE;
}

BOOL TraceFormat(char* dst, int size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    BOOL ok = TraceFormatV(dst, size, format, args);
    va_end(args);
    return ok;
}
