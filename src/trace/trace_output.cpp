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

// The bits TraceAlways turns on for its one message.
constexpr DWORD kAlwaysBits = TRACE_TIME | TRACE_THREAD | TRACE_ENABLED | TRACE_TO_DEBUGGER;

// A message's bits that a caller forces on travel with the message: the switch word is
// shared by every thread of the module and is never written for one message.
const char* FormatPrefixWith(char* dst, int dstSize, const char* text, DWORD forced) {
    const TracePrefixSources& sources =
        g_pPrefixSources ? *g_pPrefixSources : TracePlatformPrefixSources();
    return BuildTracePrefix(dst, dstSize, text, TraceFlags | forced, sources, &g_nLastStamp);
}

void OutputWith(const char* text, DWORD forced) {
    char line[kTraceLineSize];
    const char* finished = FormatPrefixWith(line, kTraceLineSize, text, forced);
    if (g_pfnLineWatcher)
        g_pfnLineWatcher(finished);
    TraceRouteLine(finished, forced);
}

void VPrintfWith(DWORD forced, const char* format, va_list args) {
    if (!((TraceFlags | forced) & TRACE_ENABLED) || !format)
        return;
    char message[kTraceLineSize];
    // A format error leaves no text worth a line.
    if (TraceFormatV(message, kTraceLineSize, format, args))
        OutputWith(message, forced);
}

void PrintfWith(DWORD forced, const char* format, ...) VT_PRINTF_FORMAT(2, 3);
void PrintfWith(DWORD forced, const char* format, ...) {
    va_list args;
    va_start(args, format);
    VPrintfWith(forced, format, args);
    va_end(args);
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
    return FormatPrefixWith(dst, dstSize, text, 0);
}

void TraceOutput(const char* text) {
    OutputWith(text, 0);
}

void TraceVPrintf(const char* format, va_list args) {
    VPrintfWith(0, format, args);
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
    va_list args;
    va_start(args, format);
    VPrintfWith(kAlwaysBits, format, args);
    va_end(args);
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
    if (TraceFlags & TRACE_ENABLED)
        PrintfWith(TRACE_THREAD, "\n %s(%d): Vorn Error: %s \n", TextOrNull(file), line,
                   HResultToText(hr));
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
