// The Windows side of the trace library: this module's shared-log object and trace
// clock, the routing of finished lines, and the prefix's time, handle count and thread.
#include "trace/shared_trace_log.h"
#include "trace/stopwatch.h"
#include "trace/trace.h"
#include "trace/trace_prefix.h"
#include "trace/trace_route.h"
#include "trace/trace_time.h"

TraceModule g_TraceModule = {&TraceFlags};

// Built in this order, destroyed in reverse: the clock (no label, so silent) first,
// then the shared log, which detaches the module from the writer.
CSharedTraceLog g_SharedTraceLog(&g_TraceModule);
CStopwatch g_TraceClock(nullptr, -1, nullptr);

namespace {

BOOL g_bFirstStamp = TRUE;
TraceClockBase g_ClockBase;

DWORD CurrentThreadId() {
    return GetCurrentThreadId();
}

const TracePrefixSources kWin32Sources = {TraceTimeOfDayMs, TraceHandleCount, CurrentThreadId};

}  // namespace

const TracePrefixSources& TracePlatformPrefixSources() {
    return kWin32Sources;
}

int TraceTimeOfDayMs() {
    if (g_bFirstStamp) {
        // Read once; from here on the module's clock advances it.
        SYSTEMTIME now;
        GetLocalTime(&now);
        g_ClockBase.wHour = now.wHour;
        g_ClockBase.wMinute = now.wMinute;
        g_ClockBase.wSecond = now.wSecond;
        g_ClockBase.wMilliseconds = now.wMilliseconds;
        g_TraceClock.Restart();
        g_bFirstStamp = FALSE;
        return TimeOfDayFromBase(g_ClockBase, 0);
    }
    TraceClockBase base = g_ClockBase;
    return TimeOfDayFromBase(base, g_TraceClock.GetElapsedMs());
}

int TraceHandleCount() {
    DWORD count = 0;
    if (!GetProcessHandleCount(GetCurrentProcess(), &count))
        return -1;
    return static_cast<int>(count);
}

void TraceRouteLine(const char* line, DWORD forced) {
    // The switches are read afresh at each step.
    if ((TraceFlags | forced) & TRACE_TO_DEBUGGER)
        OutputDebugStringA(line);
    if ((TraceFlags | forced) & TRACE_TO_FILE) {
        g_SharedTraceLog.Append(TraceFilePath, kTraceMappingTag, line);
    } else if ((TraceFlags | forced) & TRACE_TO_DEBUGGER) {
        Sleep(0);
    }
}

void TraceFlush(const char* format, ...) {
    if ((TraceFlags & TRACE_ENABLED) && format) {
        va_list args;
        va_start(args, format);
        TraceVPrintf(format, args);
        va_end(args);
    }
    g_SharedTraceLog.Flush(TraceFilePath, kTraceMappingTag);
}

void AppendToTraceFile(const char* text) {
    if (text)
        g_SharedTraceLog.Append(TraceFilePath, kTraceMappingTag, text);
}

void TraceDetachModule() {
    g_SharedTraceLog.Detach();
}
