#include "hevc/nal/start_code.h"

#include <cstring>

#include "hevc/nal/zero_zero_one.h"

const BYTE* FindNaluStartCode(const BYTE* p, int32_t n) {
    // A start code and its two header bytes take 5 bytes; the 00 00 01 must begin before
    // the last four bytes of the range.
    while (n >= 4) {
        const BYTE* z = static_cast<const BYTE*>(std::memchr(p, 0, static_cast<size_t>(n)));
        if (!z || z - p >= n - 4) {
            return nullptr;
        }
        if (z[1] == 0 && z[2] == 1) {
            return z + 3;
        }
        n -= static_cast<int32_t>(z - p) + 1;
        p = z + 1;
    }
    return nullptr;
}

namespace {

// ScanToStartCode, and with dst also CopyToStartCode.
bool ScanOrCopyToStartCode(const BYTE** cur, const BYTE* end, uint32_t* shift, BYTE* dst) {
    const BYTE* const from = *cur;
    const BYTE* p = from;
    uint32_t s = *shift;
    // The first two bytes can complete a start code begun before this range.
    for (int i = 0; i < 2 && p < end; ++i) {
        if (dst) {
            *dst++ = *p;
        }
        s = (s << 8) | *p++;
        if ((s & kStartCodeShiftMask) == kStartCodeShiftBits) {
            *cur = p;
            *shift = s;
            return true;
        }
    }
    // From here on a start code lies wholly inside the range: find the first 01 byte with
    // two 00 bytes before it.
    const BYTE* one = dst ? CopyToZeroZeroOne(p, end, dst) : FindZeroZeroOne(p, end);
    bool found = one != nullptr;
    p = found ? one + 1 : end;
    // The register holds the last four bytes taken in; earlier ones have left it.
    const BYTE* tail = p - from >= 4 ? p - 4 : from;
    if (tail == from) {
        s = *shift;
    }
    for (const BYTE* q = tail; q < p; ++q) {
        s = (s << 8) | *q;
    }
    *cur = p;
    *shift = s;
    return found;
}

}  // namespace

bool ScanToStartCode(const BYTE** cur, const BYTE* end, uint32_t* shift) {
    return ScanOrCopyToStartCode(cur, end, shift, nullptr);
}

bool CopyToStartCode(const BYTE** cur, const BYTE* end, uint32_t* shift, BYTE* dst) {
    return ScanOrCopyToStartCode(cur, end, shift, dst);
}
