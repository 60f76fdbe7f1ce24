// Test-only: makes the records' array allocations fail from the n-th one on, for as long
// as the object lives, and counts the allocations asked for.
#pragma once

#include <cstddef>
#include <cstdlib>

#include "hevc/syntax/heap_array.h"

namespace hevc_test {

class AllocFailureHook {
public:
    // failFrom 0: none fails; 1: the first fails; 2: the second; ...
    explicit AllocFailureHook(int failFrom) {
        s_failFrom = failFrom;
        s_calls = 0;
        previous_ = SetHeapArrayAllocHook(&Allocate);
    }
    ~AllocFailureHook() { SetHeapArrayAllocHook(previous_); }
    AllocFailureHook(const AllocFailureHook&) = delete;
    AllocFailureHook& operator=(const AllocFailureHook&) = delete;

    int Calls() const { return s_calls; }

private:
    static void* Allocate(size_t count, size_t size) {
        ++s_calls;
        if (s_failFrom > 0 && s_calls >= s_failFrom)
            return nullptr;
        return std::calloc(count, size);
    }
    static inline int s_failFrom = 0;
    static inline int s_calls = 0;
    HeapArrayAllocHook previous_;
};

}  // namespace hevc_test
