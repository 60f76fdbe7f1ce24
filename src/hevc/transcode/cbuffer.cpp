/*
 * Manages the single heap block behind a buffer that is filled from the front and then emptied in
 * one piece. Grow is reached through Reserve when an append lacks room, while MoveTo and Flush
 * hand the content on and rewind the write position, keeping the block for reuse. Every allocation
 * goes through one replaceable function shared by all buffers.
 */
#include "hevc/transcode/cbuffer.h"

#include <algorithm>

#include <cstdlib>
#include <cstring>

namespace {

void* HeapRealloc(void* block, size_t size) {
    return std::realloc(block, size);
}

CBufferReallocFn g_realloc = HeapRealloc;

}  // namespace

CBufferReallocFn SetCBufferReallocHook(CBufferReallocFn hook) {
    CBufferReallocFn previous = g_realloc;
    g_realloc = hook ? hook : HeapRealloc;
    return previous;
}

cBuffer::cBuffer(int32_t capacity) {
    if (capacity > 0 && capacity <= kCBufferMaxCapacity) {
        m_pBlock = static_cast<BYTE*>(g_realloc(nullptr, static_cast<size_t>(capacity)));
    }
    if (m_pBlock) {
        m_cbCapacity = capacity;
    }
    m_pBegin = m_pBlock;
    m_pWrite = m_pBlock;
    m_pLimit = m_pBlock ? m_pBlock + m_cbCapacity : nullptr;
}

cBuffer::~cBuffer() {
    // Released with free whatever hook is set, so a hook must answer blocks from the runtime heap.
    std::free(m_pBlock);
}

void cBuffer::Reset() {
    m_pWrite = m_pBegin;
}

int32_t cBuffer::MoveTo(cBuffer* target) {
    if (!IsEmpty() && target) {
        target->Append(m_pBegin, Size());
        Reset();
    }
    return kTranscodeDone;
}

int32_t cBuffer::Flush() {
    if (!IsEmpty()) {
        Deliver(m_pBegin, Size(), nullptr);
        Reset();
    }
    return kTranscodeDone;
}

int32_t cBuffer::Grow(int32_t shortfall) {
    if (shortfall <= 0) {
        return kTranscodeDone;
    }
    const int64_t needed = int64_t{m_cbCapacity} + shortfall;
    if (needed > kCBufferMaxCapacity) {
        return kTranscodeFailed;
    }
    // Twice the shortfall, but at least doubling: a large unit that arrives a byte at a
    // time would otherwise reallocate on every other byte.
    int64_t capacity =
        int64_t{m_cbCapacity} + std::max(2 * int64_t{shortfall}, int64_t{m_cbCapacity});
    // Clamping still leaves enough room, because needed was checked against the same limit.
    // Capacity 100 with shortfall 10 gives 200, with shortfall 150 gives 400.
    if (capacity > kCBufferMaxCapacity) {
        capacity = kCBufferMaxCapacity;
    }
    // Taken before the reallocation, which can move the block and invalidate both pointers Size
    // subtracts.
    const int32_t used = Size();
    BYTE* block = static_cast<BYTE*>(g_realloc(m_pBlock, static_cast<size_t>(capacity)));
    if (!block) {
        return kTranscodeFailed;
    }
    m_pBlock = block;
    m_pBegin = block;
    m_cbCapacity = static_cast<int32_t>(capacity);
    m_pLimit = block + m_cbCapacity;
    m_pWrite = block + used;
    return kTranscodeDone;
}
