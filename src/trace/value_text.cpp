// Times, sizes and 64-bit numbers as text, each function with its own rotating set
// of buffers so that several texts can appear in one trace line.
#include "trace/value_text.h"

#include "trace/trace.h"
#include "trace/trace_format.h"

namespace {

constexpr int kMsBuffers = 16;
constexpr int kMsBufferSize = 50;
constexpr int kMsFormatBound = 30;  // the texts are short; the bound keeps them so
constexpr int kSizeBuffers = 8;
constexpr int kSizeBufferSize = 30;
constexpr int kNumberBuffers = 4;
constexpr int kNumberBufferSize = 100;

// Per thread: the times of a sample or an event are read while other threads name
// theirs.
thread_local char t_szMs[kMsBuffers][kMsBufferSize];
thread_local int t_nextMs;
char g_szSize[kSizeBuffers][kSizeBufferSize];
int g_nextSize;
char g_szInt64[kNumberBuffers][kNumberBufferSize];
int g_nextInt64;
char g_szUInt64[kNumberBuffers][kNumberBufferSize];
int g_nextUInt64;
char g_szDouble[kNumberBuffers][kNumberBufferSize];
int g_nextDouble;

template <int N, int Size>
char* NextBuffer(char (&set)[N][Size], int& next) {
    char* buffer = set[next];
    next = (next + 1) % N;
    return buffer;
}

constexpr LONGLONG kMaxInt64 = 0x7FFFFFFFFFFFFFFFLL;
constexpr LONGLONG kHalfMaxInt64 = 0x3FFFFFFFFFFFFFFFLL;
constexpr LONGLONG kQuarterMaxInt64 = 0x1FFFFFFFFFFFFFFFLL;
constexpr LONGLONG kKB = 1024;
constexpr LONGLONG kMB = 1024 * 1024;

// Thousandths of a megabyte of a non-negative size: its kilobytes within the megabyte.
LONGLONG MbThousandths(LONGLONG size) {
    return ((size >> 10) & (kKB - 1)) * 1000 / kKB;
}

void ExactSize(char* dst, LONGLONG size) {
    const char* sign = size < 0 ? "-" : "";
    // The magnitude of every size that reaches here fits: the sentinels took the ends.
    ULONGLONG m = size < 0 ? 0 - static_cast<ULONGLONG>(size) : static_cast<ULONGLONG>(size);
    int r1 = static_cast<int>(m % 1000);
    int r2 = static_cast<int>((m / 1000) % 1000);
    ULONGLONG q = m / 1000000;
    if (q >= 1000)
        TraceFormat(dst, kSizeBufferSize, "%s%llu %03d %03d %03d", sign,
                    static_cast<unsigned long long>(q / 1000), static_cast<int>(q % 1000), r2, r1);
    else if (q >= 1)
        TraceFormat(dst, kSizeBufferSize, "%s%llu %03d %03d", sign,
                    static_cast<unsigned long long>(q), r2, r1);
    else if (m >= 1000)
        TraceFormat(dst, kSizeBufferSize, "%s%d %03d", sign, r2, r1);
    else
        TraceFormat(dst, kSizeBufferSize, "%d", static_cast<int>(size));
}

void ScaledSize(char* dst, LONGLONG size) {
    if (size >= 10000 && size < 1024000)
        TraceFormat(dst, kSizeBufferSize, "%lldKB", static_cast<long long>(size >> 10));
    else if (size >= 1024000)
        TraceFormat(dst, kSizeBufferSize, "%lld.%03lldMB", static_cast<long long>(size >> 20),
                    static_cast<long long>(MbThousandths(size)));
    else if (size >= -10000)
        TraceFormat(dst, kSizeBufferSize, "%d bytes", static_cast<int>(size));
    else if (size >= -kMB)
        TraceFormat(dst, kSizeBufferSize, "-%lldKB", static_cast<long long>((-size) >> 10));
    else
        TraceFormat(dst, kSizeBufferSize, "-%lld.%03lldMB", static_cast<long long>((-size) >> 20),
                    static_cast<long long>(MbThousandths(-size)));
}

}  // namespace

const char* MsToText(LONGLONG ms) {
    if (!(TraceFlags & TRACE_ENABLED))
        return "";
    char* dst = NextBuffer(t_szMs, t_nextMs);
    if (ms > -1000 && ms < 1000) {
        TraceFormat(dst, kMsFormatBound, "%dms", static_cast<int>(ms));
    } else {
        // Division truncates toward zero, so a negative time keeps its sign in front.
        LONGLONG rest = ms % 1000;
        if (rest < 0)
            rest = -rest;
        TraceFormat(dst, kMsFormatBound, "%lld.%03ds", static_cast<long long>(ms / 1000),
                    static_cast<int>(rest));
    }
    return dst;
}

const char* SizeToText(LONGLONG size) {
    // The index moves on also for a fixed text.
    char* dst = NextBuffer(g_szSize, g_nextSize);
    if (size == kMaxInt64)
        return "MAX_INT64";
    if (size >= kHalfMaxInt64)
        return "MAX_INT64/2+";
    if (size >= kQuarterMaxInt64)
        return "MAX_INT64/4+";
    if (size == -kMaxInt64)
        return "MIN_INT64";
    if (size <= -kHalfMaxInt64)
        return "MIN_INT64/2-";
    if (TraceFlags & TRACE_EXACT_SIZES)
        ExactSize(dst, size);
    else
        ScaledSize(dst, size);
    return dst;
}

const char* Int64ToText(LONGLONG value) {
    char* dst = NextBuffer(g_szInt64, g_nextInt64);
    TraceFormat(dst, kNumberBufferSize, "%lld", static_cast<long long>(value));
    return dst;
}

const char* UInt64ToText(ULONGLONG value) {
    char* dst = NextBuffer(g_szUInt64, g_nextUInt64);
    TraceFormat(dst, kNumberBufferSize, "%llu", static_cast<unsigned long long>(value));
    return dst;
}

const char* DoubleToText(double value) {
    char* dst = NextBuffer(g_szDouble, g_nextDouble);
    // A huge value has more than 300 digits: cut at the buffer, never beyond it.
    TraceFormat(dst, kNumberBufferSize, "%f", value);
    return dst;
}
