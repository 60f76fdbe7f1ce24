// The printf-style trace library. Each module that links it has its own switches,
// trace-file path and time-of-day clock; the trace file itself is shared by all modules
// of a process through the shared writer. Output starts switched off: with
// TRACE_ENABLED clear every entry point returns after one test of the switch word.
#pragma once

#include <cstdarg>

#include "buffers/base_buffer.h"
#include "platform/vt_platform.h"

enum : DWORD {
    TRACE_TO_FILE = 0x01,
    TRACE_TIME = 0x02,
    TRACE_THREAD = 0x04,
    TRACE_ENABLED = 0x08,
    TRACE_EXACT_SIZES = 0x10,
    TRACE_HANDLES = 0x20,
    TRACE_TO_DEBUGGER = 0x40,
};

constexpr DWORD kTraceFlagsInitial = TRACE_EXACT_SIZES;
// Room of the message and of the finished line: 2047 characters and the NUL.
constexpr int kTraceLineSize = 2048;
// Room of a line prefix: 49 characters and the NUL.
constexpr int kTracePrefixSize = 50;
// Characters of TraceFilePath, the NUL included.
constexpr int kTracePathSize = 260;
// Passed with TraceFilePath to every request for the shared writer.
constexpr int kTraceMappingTag = 322;

// The module's switch word; read without synchronisation.
extern DWORD TraceFlags;
// The module's trace-file path, initially "c:\VornTrace.txt".
extern WCHAR TraceFilePath[kTracePathSize];

// Replaces the module's trace-file path: E_POINTER for NULL, E_INVALIDARG (path
// unchanged) when it does not fit in kTracePathSize characters with its NUL. The path
// chooses the shared writer when the module next attaches; until it detaches, its lines
// go to the file of the writer it has.
HRESULT TraceSetFilePath(const WCHAR* path);

void TracePrintf(const char* format, ...) VT_PRINTF_FORMAT(1, 2);
void TraceVPrintf(const char* format, va_list args) VT_PRINTF_FORMAT(1, 0);
// One message with time, thread, enabled and debugger output on for that message
// alone; the switch word is not written, so other threads trace as it says meanwhile.
void TraceAlways(const char* format, ...) VT_PRINTF_FORMAT(1, 2);
// As TracePrintf, then the shared writer writes its pending text at once.
void TraceFlush(const char* format, ...) VT_PRINTF_FORMAT(1, 2);
// The calling line and file, for the calls that name where they are made:
// TraceError("text", VT_TRACE_HERE), TraceHResult(hr, VT_TRACE_HERE).
#define VT_TRACE_HERE __LINE__, __FILE__

void TraceError(const char* message, int line, const char* file);
// Returns hr, traced or not, so that a caller can return it in one statement.
HRESULT TraceHResult(HRESULT hr, int line, const char* file);
// TraceHResult with the thread id on for this one message, the switch word untouched.
void TraceHResultWithThread(HRESULT hr, int line, const char* file);
void TraceLocation(int line, const char* file, const char* format, ...) VT_PRINTF_FORMAT(3, 4);
// Prefixes the text and routes the line; does not test TRACE_ENABLED (callers do).
void TraceOutput(const char* text);
// text itself when it does not begin with a line feed; else prefix and text in dst.
const char* FormatTracePrefix(char* dst, int dstSize, const char* text);
int TraceTimeOfDayMs();
// Handle count of the process, -1 when it cannot be read.
int TraceHandleCount();
// Drops the module's reference to the shared writer; tracing afterwards attaches again.
void TraceDetachModule();

// Texts of result codes: constant table texts or 100-byte buffers of the calling
// thread, valid until that thread's next call that fills the same buffer.
const char* HResultToText(HRESULT hr);
// HResultToText when TRACE_ENABLED is set, else the empty text.
const char* HResultToTraceText(HRESULT hr);
const char* WinsockErrorToText(int error);
