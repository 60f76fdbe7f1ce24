// The search kernels under the start-code scans: the first 01 byte with two 00 bytes before
// it, with or without copying what the search passes over.
#pragma once

#include "platform/vt_platform.h"

// The first q in [p, end) with q[-2] == 0, q[-1] == 0 and q[0] == 1, or null; p[-2] and
// p[-1] are readable.
const BYTE* FindZeroZeroOne(const BYTE* p, const BYTE* end);

// FindZeroZeroOne that copies [p, answer] to dst on the way (all of [p, end) when there is
// no answer). dst has room for end - p bytes; bytes past the answer may be written too.
const BYTE* CopyToZeroZeroOne(const BYTE* p, const BYTE* end, BYTE* dst);

// Which kernels CopyToZeroZeroOne uses: the widest the processor runs, or SSE2 only.
// Answers the previous choice. Tests run every kernel with it.
enum class ZeroZeroOneKernels { kWidest, kSse2 };
ZeroZeroOneKernels SetZeroZeroOneKernels(ZeroZeroOneKernels kernels);
