#include "hevc/nal/start_code.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
#include <emmintrin.h>
#endif

namespace {

// The first q in [p, end) with q[-2] == 0, q[-1] == 0 and q[0] == 1, or null; p[-2] and
// p[-1] are readable. Sixteen positions at a time where SSE2 is there (every x86-64, and
// every i686 that Windows runs on), so that a piece without a start code costs one
// compare per 16 bytes rather than a stop at every 01 byte.
#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
__attribute__((target("sse2"))) const BYTE* FindZeroZeroOne(const BYTE* p, const BYTE* end) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi8(1);
    while (end - p >= 16) {
        __m128i at = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i before1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 1));
        __m128i before2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 2));
        __m128i hit = _mm_and_si128(
            _mm_cmpeq_epi8(at, one),
            _mm_and_si128(_mm_cmpeq_epi8(before1, zero), _mm_cmpeq_epi8(before2, zero)));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
        if (mask != 0)
            return p + __builtin_ctz(mask);
        p += 16;
    }
    for (; p < end; ++p) {
        if (p[0] == 1 && p[-1] == 0 && p[-2] == 0)
            return p;
    }
    return nullptr;
}
#else
const BYTE* FindZeroZeroOne(const BYTE* p, const BYTE* end) {
    while (p < end) {
        const BYTE* one = static_cast<const BYTE*>(std::memchr(p, 1, static_cast<size_t>(end - p)));
        if (!one)
            return nullptr;
        if (one[-1] == 0 && one[-2] == 0)
            return one;
        p = one + 1;
    }
    return nullptr;
}
#endif

}  // namespace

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

bool ScanToStartCode(const BYTE** cur, const BYTE* end, uint32_t* shift) {
    const BYTE* const from = *cur;
    const BYTE* p = from;
    uint32_t s = *shift;
    // The first two bytes can complete a start code begun before this range.
    for (int i = 0; i < 2 && p < end; ++i) {
        s = (s << 8) | *p++;
        if ((s & kStartCodeShiftMask) == kStartCodeShiftBits) {
            *cur = p;
            *shift = s;
            return true;
        }
    }
    // From here on a start code lies wholly inside the range: find the first 01 byte with
    // two 00 bytes before it.
    const BYTE* one = FindZeroZeroOne(p, end);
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
