#include "hevc/syntax/h265_array.h"

#include <cstdint>
#include <cstdlib>

namespace {

H265AllocHook g_allocHook = nullptr;

}  // namespace

void* H265AllocArray(size_t count, size_t size) {
    // An array whose size in bytes does not fit in 32 bits fails like an allocation.
    if (size != 0 && count > UINT32_MAX / size)
        return nullptr;
    if (g_allocHook)
        return g_allocHook(count, size);
    return std::calloc(count, size);
}

void H265FreeArray(void* p) {
    std::free(p);
}

H265AllocHook SetH265AllocHook(H265AllocHook hook) {
    H265AllocHook previous = g_allocHook;
    g_allocHook = hook;
    return previous;
}
