#include "dshowutil/system/timestamped_name.h"

#include <cstdio>

int FormatTimestampedName(char* dst, int dstSize, const char* prefix, const char* suffix, int hour,
                          int minute, int second, int milliseconds) {
    if (dst == nullptr || dstSize <= 0) {
        return 0;
    }
    return std::snprintf(dst, (size_t)dstSize, "%s%02d_%02d_%02d_%03d%s",
                         prefix != nullptr ? prefix : "", hour, minute, second, milliseconds,
                         suffix != nullptr ? suffix : "");
}
