/*
 * Finds a big-endian tag at any offset: memchr jumps between candidate first bytes, and a full
 * compare decides.
 */
#include "hevc/nal/tag_search.h"

#include <cstring>

#include "hevc/nal/config_record_bytes.h"

const BYTE* FindTag32(const BYTE* begin, const BYTE* end, uint32_t tag) {
    if (!begin || !end || end - begin < 4)
        return nullptr;
    const BYTE first = static_cast<BYTE>(tag >> 24);
    // The last position where four bytes still fit.
    const BYTE* const last = end - 4;
    const BYTE* p = begin;
    while (p <= last) {
        p = static_cast<const BYTE*>(std::memchr(p, first, static_cast<size_t>(last - p) + 1));
        if (!p)
            return nullptr;
        if (config_record::ReadBe32(p) == tag)
            return p;
        // Moves one byte only: in "hhvcC" the tag starts right behind the first, failed 'h'.
        ++p;
    }
    return nullptr;
}
