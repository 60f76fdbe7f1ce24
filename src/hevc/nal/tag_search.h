// Search for a 4-byte tag, such as a box type (ISO/IEC 14496-12 4.2), in a byte range.
#pragma once

#include <cstdint>

#include "platform/vt_platform.h"

// A tag's four characters as FindTag32 compares them: read big-endian.
constexpr uint32_t MakeTag32(char a, char b, char c, char d) {
    return (static_cast<uint32_t>(static_cast<BYTE>(a)) << 24) |
           (static_cast<uint32_t>(static_cast<BYTE>(b)) << 16) |
           (static_cast<uint32_t>(static_cast<BYTE>(c)) << 8) | static_cast<BYTE>(d);
}

constexpr uint32_t kTagHvcC = MakeTag32('h', 'v', 'c', 'C');
constexpr uint32_t kTagAvcC = MakeTag32('a', 'v', 'c', 'C');

// The first position p in [begin, end) whose four bytes p[0..3], read big-endian, equal
// tag and lie wholly inside the range; null when there is none (or the range is empty).
const BYTE* FindTag32(const BYTE* begin, const BYTE* end, uint32_t tag);
