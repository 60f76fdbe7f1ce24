// File names stamped with the local time of day.
#pragma once

#include "platform/vt_platform.h"

// Bytes of a stamped name, its NUL included.
constexpr int kTimestampedNameSize = 260;

// prefix, "HH_MM_SS_mmm", suffix into dst of dstSize bytes, cut to fit and always
// terminated; NULL texts count as empty. The length it wanted, as snprintf answers.
int FormatTimestampedName(char* dst, int dstSize, const char* prefix, const char* suffix, int hour,
                          int minute, int second, int milliseconds);

#ifdef _WIN32
// FormatTimestampedName with the local time into the next of the calling thread's four
// rotating buffers of kTimestampedNameSize bytes.
const char* MakeTimestampedName(const char* prefix, const char* suffix);
#endif
