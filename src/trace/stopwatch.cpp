/*
 * Times an interval against the performance counter, with GetTickCount as the fallback whenever
 * the counter gave no start or cannot be read. Restart records a start for both, ReadCounter
 * decides which one is in use, and GetElapsedMs turns it into milliseconds for the threshold tests
 * and the texts. Restart leaves m_Accumulated alone, so Accumulate followed by Restart adds
 * intervals together.
 */
#include "trace/stopwatch.h"

#include <climits>
#include <cstring>

#include "buffers/last_error.h"
#include "trace/trace.h"
#include "trace/trace_time.h"

CStopwatch::CStopwatch(const char* label, int thresholdMs, HRESULT* result)
    : m_pLabel(nullptr),
      m_Frequency(0),
      m_Start(-1),
      m_Accumulated(0),
      m_dwStartTick(0),
      m_szText{},
      m_nThresholdMs(thresholdMs) {
    HRESULT hr = CopyLabel(label);
    if (SUCCEEDED(hr))
        hr = Restart();
    if (result)
        *result = hr;
}

CStopwatch::~CStopwatch() {
    if (m_pLabel) {
        if (GetElapsedMs() > m_nThresholdMs)
            TracePrintf(m_pLabel, GetElapsedText());
        HeapFree(GetProcessHeap(), 0, m_pLabel);
        m_pLabel = nullptr;
    }
}

// The old label is freed before the new one is copied, so a failed allocation leaves no label and
// the destructor then traces nothing.
HRESULT CStopwatch::CopyLabel(const char* label) {
    if (m_pLabel) {
        HeapFree(GetProcessHeap(), 0, m_pLabel);
        m_pLabel = nullptr;
    }
    if (!label)
        return S_OK;
    size_t n = std::strlen(label) + 1;
    m_pLabel = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, n));
    if (!m_pLabel)
        return E_OUTOFMEMORY;
    std::memcpy(m_pLabel, label, n);
    return S_OK;
}

HRESULT CStopwatch::Restart() {
    // Taken before the counter is tried, so either error return below still leaves a start for
    // GetTickCount timing.
    m_dwStartTick = GetTickCount();
    if (m_Frequency == 0) {
        LARGE_INTEGER frequency;
        if (!QueryPerformanceFrequency(&frequency))
            return HResultFromLastError();
        m_Frequency = frequency.QuadPart;
    }
    LARGE_INTEGER now;
    if (!QueryPerformanceCounter(&now)) {
        m_Start = -1;
        return HResultFromLastError();
    }
    m_Start = now.QuadPart;
    return S_OK;
}

HRESULT CStopwatch::RestartWithLabel(const char* label) {
    HRESULT hr = CopyLabel(label);
    if (FAILED(hr))
        return hr;
    return Restart();
}

BOOL CStopwatch::ReadCounter(LONGLONG* now) const {
    if (m_Frequency == 0 || m_Start == -1)
        return FALSE;
    LARGE_INTEGER counter;
    if (!QueryPerformanceCounter(&counter))
        return FALSE;
    *now = counter.QuadPart;
    return TRUE;
}

LONGLONG CStopwatch::GetElapsedMs() {
    LONGLONG now;
    if (ReadCounter(&now)) {
        // Ticks become milliseconds: at a frequency of 10,000,000, a difference of 25,000,000
        // gives 2500.
        LONGLONG ms = ((now - m_Start) + m_Accumulated) * 1000 / m_Frequency;
        return ms > INT_MAX ? INT_MAX : ms;
    }
    // Unsigned 32-bit subtraction survives the wrap of GetTickCount: from 0xFFFFFF00 to 0x00000100
    // is 512 ms.
    return static_cast<DWORD>(GetTickCount() + static_cast<DWORD>(m_Accumulated) - m_dwStartTick);
}

// The text lives in m_szText, so the next FormatMs or GetElapsedText call on this stopwatch
// overwrites it.
const char* CStopwatch::FormatMs(unsigned ms) {
    FormatElapsedMs(m_szText, sizeof(m_szText), ms);
    return m_szText;
}

const char* CStopwatch::GetElapsedText() {
    return FormatMs(static_cast<unsigned>(GetElapsedMs()));
}

HRESULT CStopwatch::Accumulate() {
    LONGLONG now;
    if (ReadCounter(&now))
        m_Accumulated += now - m_Start;
    else
        m_Accumulated += static_cast<DWORD>(GetTickCount() - m_dwStartTick);
    return S_OK;
}

// Moving both starts back makes the elapsed time longer by ms in either time base.
void CStopwatch::AddMs(int ms) {
    m_dwStartTick -= static_cast<DWORD>(ms);
    if (m_Frequency == 0 || m_Start == -1)
        return;
    m_Start -= static_cast<LONGLONG>(ms) * m_Frequency / 1000;
    if (m_Start == -1)
        m_Start = 0;  // -1 would read as "no counter"
}

void CStopwatch::TraceElapsed(int thresholdMs, const char* format) {
    if (GetElapsedMs() > thresholdMs)
        TracePrintf(format, GetElapsedText());
}

void TraceIfSlowerThan(CStopwatch* watch, int thresholdMs, const char* format, ...) {
    if (!watch || watch->GetElapsedMs() <= thresholdMs)
        return;
    va_list args;
    va_start(args, format);
    TraceVPrintf(format, args);
    va_end(args);
}
