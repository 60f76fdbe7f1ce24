// Time texts of the trace library: the time of day behind the line prefix and the
// elapsed-time text of the stopwatch.
#pragma once

#include "platform/vt_platform.h"

constexpr int kMsPerDay = 86400000;

// The local time read at a module's first stamped line.
struct TraceClockBase {
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};

// Milliseconds of the day elapsedMs after base: milliseconds carry into seconds,
// seconds into minutes, minutes into hours, and an hour of 24 or more loses 24 once,
// so from the second midnight on the result passes kMsPerDay (the day form of the
// prefix). A result past INT_MAX (about 24.8 days on) is given as INT_MAX.
int TimeOfDayFromBase(const TraceClockBase& base, LONGLONG elapsedMs);

// "%03dms" below one second, else "%d.%03ds"; the text is cut to fit size.
void FormatElapsedMs(char* dst, int size, unsigned ms);
