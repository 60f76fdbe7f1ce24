// CStopwatch: milliseconds since a start, from the performance counter or, without
// one, from GetTickCount. With a label it traces the label (as the format, the elapsed
// text its argument) on destruction when more than its threshold has passed.
#pragma once

#include "platform/vt_platform.h"

#ifdef _WIN32

class CStopwatch {
public:
    // result (when not NULL): S_OK, E_OUTOFMEMORY when the label cannot be copied (the
    // stopwatch then stays unstarted), or the error that kept the counter from use.
    CStopwatch(const char* label, int thresholdMs, HRESULT* result);
    ~CStopwatch();
    CStopwatch(const CStopwatch&) = delete;
    CStopwatch& operator=(const CStopwatch&) = delete;

    LONGLONG GetElapsedMs();
    const char* GetElapsedText();
    const char* FormatMs(unsigned ms);
    HRESULT Restart();
    HRESULT RestartWithLabel(const char* label);
    HRESULT Accumulate();
    void AddMs(int ms);
    void TraceElapsed(int thresholdMs, const char* format);

    char* m_pLabel;
    LONGLONG m_Frequency;
    LONGLONG m_Start;  // -1: no counter, timing with GetTickCount
    LONGLONG m_Accumulated;
    DWORD m_dwStartTick;
    char m_szText[50];
    int m_nThresholdMs;

private:
    HRESULT CopyLabel(const char* label);
    // TRUE with the counter's value when the counter is in use.
    BOOL ReadCounter(LONGLONG* now) const;
};

void TraceIfSlowerThan(CStopwatch* watch, int thresholdMs, const char* format, ...);

// The module's trace clock: the time base of the time-of-day prefix.
extern CStopwatch g_TraceClock;

#endif
