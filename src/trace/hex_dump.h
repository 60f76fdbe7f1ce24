// Bytes in hexadecimal in the trace.
#pragma once

#include "platform/vt_platform.h"

// Bytes a hex line shows.
constexpr int kHexLineBytes = 16;

// "\n " then "%02X " per byte (three blanks for each of the 16 positions past the
// data), a blank and the bytes as characters (isgraph, else "."), into dst of at least
// 68 bytes. At most 16 bytes are shown; the line's length.
int FormatHexLine(char* dst, const BYTE* data, int count);

// One hex line of the first min(count, 16) bytes, prefixed and routed as TraceOutput
// routes text; nothing for a count below 1. Not gated by TRACE_ENABLED.
void TraceHexLine(const BYTE* data, int count);
// When tracing: the title as text (never as a format), then hex lines of 16 bytes.
void TraceHexLines(const char* title, const BYTE* data, int count);
// When tracing: "\n<title> (<count>):", the first 16 bytes and, without overlap, the
// last 16.
void TraceHexDump(const char* title, const BYTE* data, int count);
// When tracing: " %02x" per byte, continuing the current line, in pieces that fit a
// trace line.
void TraceBytes(const BYTE* data, int count);
// When tracing: " %-8s" of time / 10000 in decimal.
void TraceTimeColumn(REFERENCE_TIME time);
