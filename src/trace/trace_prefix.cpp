/*
 * Builds the prefix of a trace line in a fixed area on the stack, then joins it with the rest of
 * the message in the caller's buffer. The caller keeps the last stamp between calls, which lets a
 * pause between timed lines show as an empty line.
 */
#include "trace/trace_prefix.h"

#include <cstring>

#include "trace/trace.h"
#include "trace/trace_format.h"
#include "trace/trace_time.h"

namespace {

// Bursts of lines further apart than this are set off by an empty line.
constexpr LONGLONG kBurstGapMs = 100;

// Keeps m_nLength at most kTracePrefixSize - 1 and the text terminated; what does not fit is cut.
class CPrefixArea {
public:
    CPrefixArea() : m_nLength(0) { m_szText[0] = 0; }

    int Room() const { return kTracePrefixSize - 1 - m_nLength; }
    void Append(const char* s) {
        size_t n = std::strlen(s);
        if (n > static_cast<size_t>(Room()))
            n = static_cast<size_t>(Room());
        std::memcpy(m_szText + m_nLength, s, n);
        m_nLength += static_cast<int>(n);
        m_szText[m_nLength] = 0;
    }
    void AppendFormat(const char* format, ...) VT_PRINTF_FORMAT(2, 3) {
        va_list args;
        va_start(args, format);
        TraceFormatV(m_szText + m_nLength, kTracePrefixSize - m_nLength, format, args);
        va_end(args);
        // Measured afresh because the formatter may have cut the text, or left it empty after an
        // error.
        m_nLength += static_cast<int>(std::strlen(m_szText + m_nLength));
    }
    const char* Text() const { return m_szText; }

private:
    char m_szText[kTracePrefixSize];
    int m_nLength;
};

void AppendTimeOfDay(CPrefixArea* area, int t) {
    if (t <= kMsPerDay) {
        area->AppendFormat("%02d:%02d:%02d.%03d: ", t / 3600000, (t % 3600000) / 60000,
                           (t % 60000) / 1000, t % 1000);
        return;
    }
    // For example, 90061001 splits into 1 day and 3661001 ms, giving "+1d 01:01:01.001: ".
    int rest = t % kMsPerDay;
    area->AppendFormat("+%dd %02d:%02d:%02d.%03d: ", t / kMsPerDay, rest / 3600000,
                       (rest % 3600000) / 60000, (rest % 60000) / 1000, rest % 1000);
}

}  // namespace

const char* BuildTracePrefix(char* dst, int dstSize, const char* text, DWORD flags,
                             const TracePrefixSources& sources, int* lastStamp) {
    if (!text)
        return "";
    if (text[0] != '\n' || !dst || dstSize < 1)
        return text;
    CPrefixArea area;
    // Line feeds that find no room in the area stay in the text.
    while (text[0] == '\n' && area.Room() >= 2) {
        // Each pair takes two of the 49 characters, so at most 24 line feeds are converted.
        area.Append("\r\n");
        text++;
    }
    if (flags & TRACE_TIME) {
        int t = sources.timeOfDayMs();
        // Widened to 64 bits so the difference cannot overflow. A gap of 101 ms adds the empty
        // line; 100 ms does not, nor does a stamp that fell back at midnight.
        if (*lastStamp != -1 && static_cast<LONGLONG>(t) - *lastStamp > kBurstGapMs)
            area.Append("\n");
        if (t >= 0)
            AppendTimeOfDay(&area, t);
        *lastStamp = t;
    }
    if (flags & TRACE_HANDLES)
        area.AppendFormat("%4d ", sources.handleCount());
    if (flags & TRACE_THREAD)
        area.AppendFormat("%08x: ", static_cast<unsigned>(sources.threadId()));
    // Passing text as an argument keeps its percent signs from being read as conversions.
    TraceFormat(dst, dstSize, "%s%s", area.Text(), text);
    return dst;
}
