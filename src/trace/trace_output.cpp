// The trace entry points: switch tests, formatting into bounded stack buffers, and the
// hand-over of the finished line to the platform.
#include <cstring>

#include "trace/trace.h"
#include "trace/trace_format.h"
#include "trace/trace_hooks.h"
#include "trace/trace_route.h"

#ifdef _WIN32
#define TRACE_WIDE(s) L##s
#else
#define TRACE_WIDE(s) u##s
#endif

DWORD TraceFlags = kTraceFlagsInitial;
WCHAR TraceFilePath[kTracePathSize] = TRACE_WIDE("c:\\VornTrace.txt");

namespace {

TraceLineWatcher g_pfnLineWatcher = nullptr;
const TracePrefixSources* g_pPrefixSources = nullptr;
int g_nLastStamp = -1;

const char* TextOrNull(const char* s) {
    return s ? s : "(null)";
}

// Puts back the bits of mask as they were in saved; the other bits stay as they are now.
void RestoreBits(DWORD mask, DWORD saved) {
    TraceFlags = (TraceFlags & ~mask) | (saved & mask);
}

}  // namespace

void TraceSetLineWatcher(TraceLineWatcher watcher) {
    g_pfnLineWatcher = watcher;
}

void TraceSetPrefixSources(const TracePrefixSources* sources) {
    g_pPrefixSources = sources;
}

void TraceResetLastStamp() {
    g_nLastStamp = -1;
}

HRESULT TraceSetFilePath(const WCHAR* path) {
    if (!path)
        return E_POINTER;
    int n = 0;
    while (n < kTracePathSize && path[n])
        n++;
    if (n == kTracePathSize)
        return E_INVALIDARG;
    std::memcpy(TraceFilePath, path, (n + 1) * sizeof(WCHAR));
    return S_OK;
}

const char* FormatTracePrefix(char* dst, int dstSize, const char* text) {
    const TracePrefixSources& sources =
        g_pPrefixSources ? *g_pPrefixSources : TracePlatformPrefixSources();
    return BuildTracePrefix(dst, dstSize, text, TraceFlags, sources, &g_nLastStamp);
}

void TraceOutput(const char* text) {
    char line[kTraceLineSize];
    const char* finished = FormatTracePrefix(line, kTraceLineSize, text);
    if (g_pfnLineWatcher)
        g_pfnLineWatcher(finished);
    TraceRouteLine(finished);
}

void TraceVPrintf(const char* format, va_list args) {
    if (!(TraceFlags & TRACE_ENABLED) || !format)
        return;
    char message[kTraceLineSize];
    // A format error leaves no text worth a line.
    if (TraceFormatV(message, kTraceLineSize, format, args))
        TraceOutput(message);
}

void TracePrintf(const char* format, ...) {
    if (!(TraceFlags & TRACE_ENABLED) || !format)
        return;
    va_list args;
    va_start(args, format);
    TraceVPrintf(format, args);
    va_end(args);
}

void TraceAlways(const char* format, ...) {
    const DWORD mask = TRACE_TIME | TRACE_THREAD | TRACE_ENABLED | TRACE_TO_DEBUGGER;
    DWORD saved = TraceFlags;
    TraceFlags |= mask;
    if (format) {
        va_list args;
        va_start(args, format);
        TraceVPrintf(format, args);
        va_end(args);
    }
    RestoreBits(mask, saved);
}

void TraceError(const char* message, int line, const char* file) {
    if (!(TraceFlags & TRACE_ENABLED))
        return;
    TracePrintf("\n %s(%d): Error: %s \n", TextOrNull(file), line, TextOrNull(message));
}

HRESULT TraceHResult(HRESULT hr, int line, const char* file) {
    if (TraceFlags & TRACE_ENABLED)
        TracePrintf("\n %s(%d): Vorn Error: %s \n", TextOrNull(file), line, HResultToText(hr));
    return hr;
}

void TraceHResultWithThread(HRESULT hr, int line, const char* file) {
    DWORD saved = TraceFlags;
    TraceFlags |= TRACE_THREAD;
    TraceHResult(hr, line, file);
    RestoreBits(TRACE_THREAD, saved);
}

void TraceLocation(int line, const char* file, const char* format, ...) {
    if (!(TraceFlags & TRACE_ENABLED) || !format)
        return;
    // The caller's message is formatted on its own first, so that the file name is
    // never read as a format and a cut can never split a conversion.
    char message[kTraceLineSize];
    va_list args;
    va_start(args, format);
    BOOL ok = TraceFormatV(message, kTraceLineSize, format, args);
    va_end(args);
    if (!ok)
        return;
    char located[kTraceLineSize];
    if (TraceFormat(located, kTraceLineSize, "\n %s(%d): %s", TextOrNull(file), line, message))
        TraceOutput(located);
}
