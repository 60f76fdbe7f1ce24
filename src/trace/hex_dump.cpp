/*
 * Writes bytes to the trace as hexadecimal text. TraceHexDump builds a header and hands it with
 * the data to TraceHexLines, which cuts the data into rows; TraceHexLine has FormatHexLine fill a
 * stack buffer and sends it out. TraceBytes goes its own way and adds plain byte pairs to the
 * current line.
 */
#include "trace/hex_dump.h"

#include <cctype>

#include "trace/trace.h"
#include "trace/trace_format.h"

namespace {

// "\n " + 16 cells of 3 + " " + 16 characters + NUL.
constexpr int kHexLineSize = 2 + 3 * kHexLineBytes + 1 + kHexLineBytes + 1;
constexpr int kHexDumpTitleSize = 1024;
// Bytes of one TraceBytes piece: three characters each, well inside a trace line.
constexpr int kBytesPerPiece = 600;

const char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

int FormatHexLine(char* dst, const BYTE* data, int count) {
    int n = count < 0 ? 0 : (count > kHexLineBytes ? kHexLineBytes : count);
    char* p = dst;
    *p++ = '\n';
    *p++ = ' ';
    // The loop runs over all 16 cells, so the character column starts at the same place in a short
    // row. The line's length is 51 + n, at most 67.
    for (int i = 0; i < kHexLineBytes; ++i) {
        if (i < n) {
            *p++ = kHexDigits[data[i] >> 4];
            *p++ = kHexDigits[data[i] & 0xF];
        } else {
            *p++ = ' ';
            *p++ = ' ';
        }
        *p++ = ' ';
    }
    *p++ = ' ';
    // data is unsigned, which keeps the argument within the range isgraph accepts. A blank is not
    // a graph character and shows as a dot.
    for (int i = 0; i < n; ++i) {
        *p++ = std::isgraph(data[i]) ? (char)data[i] : '.';
    }
    *p = '\0';
    return (int)(p - dst);
}

void TraceHexLine(const BYTE* data, int count) {
    if (data == nullptr || count < 1) {
        return;
    }
    char line[kHexLineSize];
    FormatHexLine(line, data, count);
    TraceOutput(line);
}

void TraceHexLines(const char* title, const BYTE* data, int count) {
    if (!(TraceFlags & TRACE_ENABLED)) {
        return;
    }
    TracePrintf("%s", title != nullptr ? title : "");
    if (data == nullptr) {
        return;
    }
    for (int done = 0; done < count; done += kHexLineBytes) {
        int n = count - done < kHexLineBytes ? count - done : kHexLineBytes;
        TraceHexLine(data + done, n);
    }
}

void TraceHexDump(const char* title, const BYTE* data, int count) {
    if (!(TraceFlags & TRACE_ENABLED)) {
        return;
    }
    char header[kHexDumpTitleSize];
    TraceFormat(header, sizeof(header), "\n%s (%d):", title != nullptr ? title : "", count);
    TraceHexLines(header, data, count < kHexLineBytes ? count : kHexLineBytes);
    if (count > kHexLineBytes && data != nullptr) {
        // For 20 bytes m is 4 and the second part starts at offset 16; for 40 bytes m is 16 and it
        // starts at 24.
        int m = count - kHexLineBytes < kHexLineBytes ? count - kHexLineBytes : kHexLineBytes;
        TraceHexLines("", data + count - m, m);
    }
}

void TraceBytes(const BYTE* data, int count) {
    if (!(TraceFlags & TRACE_ENABLED) || data == nullptr) {
        return;
    }
    char piece[3 * kBytesPerPiece + 1];
    for (int done = 0; done < count; done += kBytesPerPiece) {
        int n = count - done < kBytesPerPiece ? count - done : kBytesPerPiece;
        char* p = piece;
        for (int i = 0; i < n; ++i) {
            BYTE b = data[done + i];
            *p++ = ' ';
            *p++ = (char)std::tolower(kHexDigits[b >> 4]);
            *p++ = (char)std::tolower(kHexDigits[b & 0xF]);
        }
        *p = '\0';
        TracePrintf("%s", piece);
    }
}

void TraceTimeColumn(REFERENCE_TIME time) {
    if (!(TraceFlags & TRACE_ENABLED)) {
        return;
    }
    char ms[24];
    // From units of 100 nanoseconds to whole milliseconds: 12345678 gives 1234.
    TraceFormat(ms, sizeof(ms), "%lld", (long long)(time / 10000));
    TracePrintf(" %-8s", ms);
}
