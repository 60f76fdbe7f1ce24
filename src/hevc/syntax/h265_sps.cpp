/*
 * Resets an SPS record bytewise, so its members must not own memory.
 */
#include "hevc/syntax/h265_sps.h"

#include <cstring>

void ClearSpsRecord(H265SpsRecord* sps) {
    std::memset(static_cast<void*>(sps), 0, sizeof(*sps));
}
