// CHeapBuffer: the byte buffer whose block, and the object itself, live on the process
// heap, so that code using it never touches the C runtime heap.
#pragma once

#include <cstddef>
#include <new>

#include "buffers/base_buffer.h"

#ifdef _WIN32

class CHeapBuffer : public CBaseBuffer {
public:
    CHeapBuffer();
    ~CHeapBuffer() override;

    // NULL when the process heap cannot supply the object; never throws.
    static void* operator new(size_t size) noexcept;
    static void* operator new(size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* p) noexcept;
    static void operator delete(void* p, const std::nothrow_t&) noexcept;
};

#endif
