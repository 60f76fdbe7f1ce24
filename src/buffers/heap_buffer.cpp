/*
 * Supplies the base buffer with its free and resize functions, both working on the Win32 process
 * heap, and places the object itself there too, so a block or object from here must go back
 * through HeapFree on that heap.
 */
#include "buffers/heap_buffer.h"

namespace {

void ProcessHeapFree(void* block) {
    HeapFree(GetProcessHeap(), 0, block);
}

// No flags: no zeroing, and NULL rather than an exception on failure.
void* ProcessHeapRealloc(void* block, int size) {
    // HeapReAlloc needs an existing block, so a first allocation, with block NULL, goes to
    // HeapAlloc.
    if (block)
        return HeapReAlloc(GetProcessHeap(), 0, block, static_cast<SIZE_T>(size));
    return HeapAlloc(GetProcessHeap(), 0, static_cast<SIZE_T>(size));
}

}  // namespace

CHeapBuffer::CHeapBuffer() : CBaseBuffer(ProcessHeapFree, ProcessHeapRealloc) {}

CHeapBuffer::~CHeapBuffer() {}

void* CHeapBuffer::operator new(size_t size) noexcept {
    return HeapAlloc(GetProcessHeap(), 0, size);
}

void* CHeapBuffer::operator new(size_t size, const std::nothrow_t&) noexcept {
    return HeapAlloc(GetProcessHeap(), 0, size);
}

void CHeapBuffer::operator delete(void* p) noexcept {
    if (p)
        HeapFree(GetProcessHeap(), 0, p);
}

void CHeapBuffer::operator delete(void* p, const std::nothrow_t&) noexcept {
    if (p)
        HeapFree(GetProcessHeap(), 0, p);
}
