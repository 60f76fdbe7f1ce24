#include "hevc/nal/zero_zero_one.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#define VT_X86_KERNELS 1
#include <immintrin.h>
#endif

namespace {

ZeroZeroOneKernels g_kernels = ZeroZeroOneKernels::kWidest;

// The plain tail of every kernel, and the whole search without vector units.
const BYTE* CopyToZeroZeroOneBytewise(const BYTE* p, const BYTE* end, BYTE* dst) {
    for (; p < end; ++p, ++dst) {
        *dst = *p;
        if (p[0] == 1 && p[-1] == 0 && p[-2] == 0)
            return p;
    }
    return nullptr;
}

#if VT_X86_KERNELS
// The vector kernels store a block before they test it, and test 64 bytes at once for a
// 00 00 pair, which is rare in coded data; only a block that holds one gets the exact
// search. A copying scan then costs about what a copy does.

// Zero in lane i where at[i - 1] and at[i - 2] are both 0: the only places where a 01 can
// end a start code. Copies the 16 bytes at at to to.
__attribute__((target("sse2"))) inline __m128i CopyAndPairs16(const BYTE* at, BYTE* to) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
    return _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at - 1)),
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(at - 2)));
}

__attribute__((target("sse2"))) const BYTE* CopyToZeroZeroOneSse2(const BYTE* p, const BYTE* end,
                                                                  BYTE* dst) {
    const __m128i zero = _mm_setzero_si128();
    while (end - p >= 64) {
        const __m128i pairs = _mm_min_epu8(
            _mm_min_epu8(CopyAndPairs16(p, dst), CopyAndPairs16(p + 16, dst + 16)),
            _mm_min_epu8(CopyAndPairs16(p + 32, dst + 32), CopyAndPairs16(p + 48, dst + 48)));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(pairs, zero)) != 0) {
            const BYTE* one = FindZeroZeroOne(p, p + 64);
            if (one)
                return one;
        }
        p += 64;
        dst += 64;
    }
    return CopyToZeroZeroOneBytewise(p, end, dst);
}

__attribute__((target("avx2"))) inline __m256i CopyAndPairs32(const BYTE* at, BYTE* to) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)));
    return _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at - 1)),
                           _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at - 2)));
}

__attribute__((target("avx2"))) const BYTE* CopyToZeroZeroOneAvx2(const BYTE* p, const BYTE* end,
                                                                  BYTE* dst) {
    const __m256i zero = _mm256_setzero_si256();
    while (end - p >= 64) {
        const __m256i pairs =
            _mm256_min_epu8(CopyAndPairs32(p, dst), CopyAndPairs32(p + 32, dst + 32));
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(pairs, zero)) != 0) {
            const BYTE* one = FindZeroZeroOne(p, p + 64);
            if (one)
                return one;
        }
        p += 64;
        dst += 64;
    }
    return CopyToZeroZeroOneBytewise(p, end, dst);
}

bool RunsAvx2() {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}
#endif

}  // namespace

#if VT_X86_KERNELS
// Sixteen positions at a time (SSE2 is on every x86-64, and on every i686 that Windows
// runs on), so that a piece without a start code costs one compare per 16 bytes rather
// than a stop at every 01 byte.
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

const BYTE* CopyToZeroZeroOne(const BYTE* p, const BYTE* end, BYTE* dst) {
    if (g_kernels == ZeroZeroOneKernels::kWidest && RunsAvx2())
        return CopyToZeroZeroOneAvx2(p, end, dst);
    return CopyToZeroZeroOneSse2(p, end, dst);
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

const BYTE* CopyToZeroZeroOne(const BYTE* p, const BYTE* end, BYTE* dst) {
    return CopyToZeroZeroOneBytewise(p, end, dst);
}
#endif

ZeroZeroOneKernels SetZeroZeroOneKernels(ZeroZeroOneKernels kernels) {
    const ZeroZeroOneKernels previous = g_kernels;
    g_kernels = kernels;
    return previous;
}
