#include "hevc/syntax/heap_array.h"

#include <cstdint>
#include <cstdlib>

namespace {

HeapArrayAllocHook g_allocHook = nullptr;

}  // namespace

void* AllocHeapArray(size_t count, size_t size) {
    // An array whose size in bytes does not fit in 32 bits fails like an allocation.
    if (size != 0 && count > UINT32_MAX / size)
        return nullptr;
    if (g_allocHook)
        return g_allocHook(count, size);
    return std::calloc(count, size);
}

void FreeHeapArray(void* p) {
    std::free(p);
}

HeapArrayAllocHook SetHeapArrayAllocHook(HeapArrayAllocHook hook) {
    HeapArrayAllocHook previous = g_allocHook;
    g_allocHook = hook;
    return previous;
}
