#include "hevc/nal/zero_zero_one.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#define VT_X86_KERNELS 1
#include <immintrin.h>
#endif

namespace {

ZeroZeroOneKernels g_kernels = ZeroZeroOneKernels::kWidest;

// The tail of every kernel, and the whole copying search without vector units: a search,
// then one copy of what it passed.
const BYTE* CopyToZeroZeroOneBySearch(const BYTE* p, const BYTE* end, BYTE* dst) {
    const BYTE* one = FindZeroZeroOne(p, end);
    const BYTE* stop = one ? one + 1 : end;
    std::memcpy(dst, p, static_cast<size_t>(stop - p));
    return one;
}

#if VT_X86_KERNELS
// The vector kernels copy 64 bytes a step and answer which of them are 0. A step is stored
// before it is tested, and only a step that holds a 00 00 pair, which is rare in coded
// data, gets the exact search, so the copying search costs about what a copy does.

// Bit i of the answer: at[i] is 0. Copies the 16 bytes at at to to.
__attribute__((target("sse2"))) inline uint32_t CopyAndZeros16(const BYTE* at, BYTE* to) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), bytes);
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())));
}

__attribute__((target("sse2"))) inline uint64_t CopyAndZeros64Sse2(const BYTE* at, BYTE* to) {
    const uint32_t low = CopyAndZeros16(at, to) | CopyAndZeros16(at + 16, to + 16) << 16;
    const uint32_t high = CopyAndZeros16(at + 32, to + 32) | CopyAndZeros16(at + 48, to + 48) << 16;
    return uint64_t{high} << 32 | low;
}

__attribute__((target("avx2"))) inline uint64_t CopyAndZeros64Avx2(const BYTE* at, BYTE* to) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), low);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 32), high);
    const uint32_t lowZeros =
        static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, zero)));
    const uint32_t highZeros =
        static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, zero)));
    return uint64_t{highZeros} << 32 | lowZeros;
}

__attribute__((target("sse2"))) inline void LeaveSse2() {}

// The 256-bit steps leave the upper halves of the vector registers in use; SSE code run in
// that state (FindZeroZeroOne, the runtime's memcpy, the caller) pays a state transition or
// a false dependency on every instruction until they are cleared. The compiler does not
// always clear them by itself (GCC 12 for x86-64 at -O2 leaves them), so the kernel clears them
// whenever it leaves its 256-bit steps.
__attribute__((target("avx2"))) inline void LeaveAvx2() {
    _mm256_zeroupper();
}

// The copying search over one of the kernels above; Leave runs before any code outside the
// steps. Always inlined, so that it takes on its caller's instruction set and the kernel is
// inlined into it rather than called for every step.
template <uint64_t (*CopyAndZeros)(const BYTE*, BYTE*), void (*Leave)()>
__attribute__((always_inline)) inline const BYTE* CopyToZeroZeroOneBySteps(const BYTE* p,
                                                                           const BYTE* end,
                                                                           BYTE* dst) {
    if (end - p < 64) {
        return CopyToZeroZeroOneBySearch(p, end, dst);  // p[-2] and p[-1] only with bytes ahead
    }
    // Bit 0: p[-2] is 0; bit 1: p[-1] is 0.
    uint64_t carry = (p[-2] == 0 ? 1u : 0u) | (p[-1] == 0 ? 2u : 0u);
    while (end - p >= 64) {
        const uint64_t zeros = CopyAndZeros(p, dst);
        // Bit i: p[i - 1] and p[i - 2] are both 0, so a 01 at p[i] would end a start code.
        const uint64_t pairs = ((zeros << 1) | (carry >> 1)) & ((zeros << 2) | carry);
        if (pairs != 0) {
            Leave();
            const BYTE* one = FindZeroZeroOne(p, p + 64);
            if (one)
                return one;
        }
        carry = zeros >> 62;
        p += 64;
        dst += 64;
    }
    Leave();
    return CopyToZeroZeroOneBySearch(p, end, dst);
}

__attribute__((target("sse2"))) const BYTE* CopyToZeroZeroOneSse2(const BYTE* p, const BYTE* end,
                                                                  BYTE* dst) {
    return CopyToZeroZeroOneBySteps<CopyAndZeros64Sse2, LeaveSse2>(p, end, dst);
}

__attribute__((target("avx2"))) const BYTE* CopyToZeroZeroOneAvx2(const BYTE* p, const BYTE* end,
                                                                  BYTE* dst) {
    return CopyToZeroZeroOneBySteps<CopyAndZeros64Avx2, LeaveAvx2>(p, end, dst);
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
    return CopyToZeroZeroOneBySearch(p, end, dst);
}
#endif

ZeroZeroOneKernels SetZeroZeroOneKernels(ZeroZeroOneKernels kernels) {
    const ZeroZeroOneKernels previous = g_kernels;
    g_kernels = kernels;
    return previous;
}
