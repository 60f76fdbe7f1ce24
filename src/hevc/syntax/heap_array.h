// Zero-filled heap arrays owned by records: the VPS and PPS tables, the avcC entries and
// record.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>

// Zero-filled storage for count elements of size bytes, or null when the heap is
// exhausted or count * size does not fit in 32 bits. Never throws.
void* AllocHeapArray(size_t count, size_t size);
void FreeHeapArray(void* p);

struct HeapArrayDeleter {
    void operator()(void* p) const { FreeHeapArray(p); }
};

// Move-only owner of one record array; a record that holds one cannot be copied.
template <typename T>
using HeapArray = std::unique_ptr<T[], HeapArrayDeleter>;

template <typename T>
HeapArray<T> MakeHeapArray(size_t count) {
    static_assert(std::is_trivially_destructible<T>::value, "freed without destructors");
    T* p = static_cast<T*>(AllocHeapArray(count, sizeof(T)));
    if (p) {
        for (size_t i = 0; i < count; ++i)
            new (p + i) T();
    }
    return HeapArray<T>(p);
}

// Replaces the allocation behind AllocHeapArray (nullptr restores the heap) and answers
// the previous hook. Tests use it to inject allocation failures.
using HeapArrayAllocHook = void* (*)(size_t count, size_t size);
HeapArrayAllocHook SetHeapArrayAllocHook(HeapArrayAllocHook hook);
