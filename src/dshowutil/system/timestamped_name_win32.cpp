#include "dshowutil/system/timestamped_name.h"

namespace {

constexpr int kNameBuffers = 4;

}  // namespace

const char* MakeTimestampedName(const char* prefix, const char* suffix) {
    static thread_local char buffers[kNameBuffers][kTimestampedNameSize];
    static thread_local int next = 0;
    char* name = buffers[next];
    next = (next + 1) % kNameBuffers;
    SYSTEMTIME now;
    GetLocalTime(&now);
    FormatTimestampedName(name, kTimestampedNameSize, prefix, suffix, now.wHour, now.wMinute,
                          now.wSecond, now.wMilliseconds);
    return name;
}
