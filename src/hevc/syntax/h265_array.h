// Heap arrays owned by the VPS and PPS records.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>

// Zero-filled storage for count elements of size bytes, or null when the heap is
// exhausted or count * size does not fit in 32 bits. Never throws.
void* H265AllocArray(size_t count, size_t size);
void H265FreeArray(void* p);

struct H265ArrayDeleter {
    void operator()(void* p) const { H265FreeArray(p); }
};

// Move-only owner of one record array; a record that holds one cannot be copied.
template <typename T>
using H265ArrayPtr = std::unique_ptr<T[], H265ArrayDeleter>;

template <typename T>
H265ArrayPtr<T> H265MakeArray(size_t count) {
    static_assert(std::is_trivially_destructible<T>::value, "freed without destructors");
    T* p = static_cast<T*>(H265AllocArray(count, sizeof(T)));
    if (p) {
        for (size_t i = 0; i < count; ++i)
            new (p + i) T();
    }
    return H265ArrayPtr<T>(p);
}

// Replaces the allocation behind H265AllocArray (nullptr restores the heap) and answers
// the previous hook. Tests use it to inject allocation failures.
using H265AllocHook = void* (*)(size_t count, size_t size);
H265AllocHook SetH265AllocHook(H265AllocHook hook);
