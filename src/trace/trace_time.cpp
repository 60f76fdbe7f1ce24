/*
 * Does the arithmetic behind the time-of-day prefix and the elapsed-time texts, reading no clock
 * and keeping no state.
 */
#include "trace/trace_time.h"

#include <climits>

#include "trace/trace_format.h"

int TimeOfDayFromBase(const TraceClockBase& base, LONGLONG elapsedMs) {
    // 64-bit throughout: 16-bit fields would wrap after about a minute.
    LONGLONG ms = base.wMilliseconds + elapsedMs;
    LONGLONG second = base.wSecond;
    LONGLONG minute = base.wMinute;
    LONGLONG hour = base.wHour;
    // Carries run from the smallest unit up, since each can push the next over its limit:
    // 23:59:59.900 plus 200 ms reaches hour 24, which becomes 0, and the result is 100.
    if (ms >= 1000) {
        second += ms / 1000;
        ms %= 1000;
    }
    if (second >= 60) {
        minute += second / 60;
        second %= 60;
    }
    if (minute >= 60) {
        hour += minute / 60;
        minute %= 60;
    }
    if (hour >= 24)
        hour -= 24;
    LONGLONG total = ((hour * 60 + minute) * 60 + second) * 1000 + ms;
    if (total > INT_MAX)
        return INT_MAX;
    if (total < INT_MIN)
        return INT_MIN;
    return static_cast<int>(total);
}

void FormatElapsedMs(char* dst, int size, unsigned ms) {
    // 7 gives "007ms" and 61005 gives "61.005s"; seconds are not split into minutes.
    if (ms < 1000)
        TraceFormat(dst, size, "%03dms", static_cast<int>(ms));
    else
        TraceFormat(dst, size, "%d.%03ds", static_cast<int>(ms / 1000),
                    static_cast<int>(ms % 1000));
}
