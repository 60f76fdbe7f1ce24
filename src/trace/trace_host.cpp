// The host build's platform side: it has no debugger and no trace file, so a finished
// line reaches only a test's watcher; time of day and thread id read 0, and the handle
// count cannot be read.
#include "trace/trace.h"
#include "trace/trace_prefix.h"
#include "trace/trace_route.h"

namespace {

int NoTimeOfDay() {
    return 0;
}

int NoHandleCount() {
    return -1;
}

DWORD NoThreadId() {
    return 0;
}

const TracePrefixSources kHostSources = {NoTimeOfDay, NoHandleCount, NoThreadId};

}  // namespace

const TracePrefixSources& TracePlatformPrefixSources() {
    return kHostSources;
}

void TraceRouteLine(const char*, DWORD) {}

int TraceTimeOfDayMs() {
    return NoTimeOfDay();
}

int TraceHandleCount() {
    return NoHandleCount();
}

void TraceFlush(const char* format, ...) {
    if (!(TraceFlags & TRACE_ENABLED) || !format)
        return;
    va_list args;
    va_start(args, format);
    TraceVPrintf(format, args);
    va_end(args);
}

void TraceDetachModule() {}
