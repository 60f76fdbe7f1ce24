#include "trace/wide_text.h"

#include <cstdarg>
#include <cstdio>

const char* WideToNarrow(char* dst, const wchar_t* src, int dstBytes, UINT codePage) {
    // With no room at all WideCharToMultiByte only measures and would report success.
    if (!dst || !src || dstBytes < 1)
        return nullptr;
    dst[0] = 0;
    if (!WideCharToMultiByte(codePage, 0, src, -1, dst, dstBytes, nullptr, nullptr)) {
        dst[dstBytes - 1] = 0;
        return nullptr;
    }
    return dst;
}

int FormatWide(wchar_t* dst, int dstChars, const wchar_t* format, ...) {
    if (!dst || dstChars < 1)
        return -1;
    dst[0] = 0;
    if (!format)
        return -1;
    va_list args;
    va_start(args, format);
    // msvcrt's form: -1 when the text does not fit, and no terminator when it just fits.
    int n = _vsnwprintf(dst, static_cast<size_t>(dstChars - 1), format, args);
    va_end(args);
    dst[dstChars - 1] = 0;
    if (n < 0)
        return -1;
    dst[n] = 0;
    return n;
}
