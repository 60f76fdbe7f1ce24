// The COM task allocator, and the wrapper through which the media-type code uses it.
// On Windows the wrapper calls CoTaskMemAlloc/CoTaskMemRealloc/CoTaskMemFree; the host
// build has malloc-based stand-ins under the same names. In both builds the wrapper
// consults a failure hook, so tests can make a chosen allocation fail for real.
#pragma once

#include <cstddef>

#include "platform/vt_platform.h"

#ifndef _WIN32
#include <cstdlib>

// Host stand-ins with the task allocator's contract: NULL on failure, and a failed
// reallocation leaves the old block as it was.
inline void* CoTaskMemAlloc(size_t cb) {
    return std::malloc(cb == 0 ? 1 : cb);
}
inline void* CoTaskMemRealloc(void* pv, size_t cb) {
    return std::realloc(pv, cb == 0 ? 1 : cb);
}
inline void CoTaskMemFree(void* pv) {
    std::free(pv);
}
#endif

void* VtTaskMemAlloc(size_t cb);
void* VtTaskMemRealloc(void* pv, size_t cb);
void VtTaskMemFree(void* pv);

// Test hook: of the allocations and reallocations that follow, the first `skip`
// succeed and the next `count` fail (count < 0: every one after them).
void VtTaskMemFailAfter(long skip, long count = 1);
// Ends any failure that VtTaskMemFailAfter set up.
void VtTaskMemFailNone();
// Allocations and reallocations attempted through the wrapper since the start.
long VtTaskMemAttempts();
