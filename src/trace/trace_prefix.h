// The line prefix: CR LF for each initial line feed, then time of day, handle count
// and thread id as the switches ask.
#pragma once

#include "platform/vt_platform.h"

// Where the prefix's values come from; each is read only when its switch is on.
struct TracePrefixSources {
    int (*timeOfDayMs)();
    int (*handleCount)();
    DWORD (*threadId)();
};

// text itself when it does not begin with a line feed; else the prefix built for flags
// (in a kTracePrefixSize area) and the rest of the text, cut to dstSize, in dst.
// *lastStamp is the previous stamp (-1: none) and receives this line's.
const char* BuildTracePrefix(char* dst, int dstSize, const char* text, DWORD flags,
                             const TracePrefixSources& sources, int* lastStamp);

// The platform's sources: the module's clock, GetProcessHandleCount, the thread id.
const TracePrefixSources& TracePlatformPrefixSources();
