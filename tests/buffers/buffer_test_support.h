// Helpers shared by the buffer tests: a reallocate function that fails on demand, a
// snapshot that tells whether a buffer changed, and a buffer that claims a size near
// INT_MAX without the memory.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "buffers/base_buffer.h"

namespace buffers_test {

// Puts a reallocate function on one buffer that passes each call to the buffer's own
// until told to fail, and counts the calls. Restores the original at scope end. One
// hook at a time.
class ReallocHook {
public:
    explicit ReallocHook(CBaseBuffer* buffer);
    ~ReallocHook();
    ReallocHook(const ReallocHook&) = delete;
    ReallocHook& operator=(const ReallocHook&) = delete;

    // From now on every call fails (answers NULL, the block untouched).
    void FailAll() { s_failing = true; }
    int calls() const { return s_calls; }

private:
    static void* Hook(void* block, int size);
    static CBaseBuffer::ReallocFunction s_real;
    static int s_calls;
    static bool s_failing;
    CBaseBuffer* m_buffer;
};

// Everything a failed operation must leave as it was.
struct Snapshot {
    explicit Snapshot(const CBaseBuffer& b);
    BYTE* data;
    int size;
    int capacity;
    std::vector<BYTE> bytes;
};
::testing::AssertionResult Unchanged(const Snapshot& before, const CBaseBuffer& after);

// The content as a string, NULs included, so that "ab\0"s compares byte for byte.
std::string Content(const CBaseBuffer& b);
// A buffer whose block is exactly the given bytes (capacity == size).
void Fill(CBaseBuffer* b, const std::string& bytes);

// Makes a buffer claim size and capacity `fake` (near INT_MAX) for the scope. Only the
// last byte, the one a text operation looks at, is real; the block pointer is placed
// so that it lands there. Reallocation answers NULL and is counted, so an operation
// that reaches the allocator fails instead of touching the missing memory.
class FakeSize {
public:
    FakeSize(CBaseBuffer* buffer, int fake, BYTE lastByte);
    ~FakeSize();
    FakeSize(const FakeSize&) = delete;
    FakeSize& operator=(const FakeSize&) = delete;

    int reallocCalls() const { return s_calls; }
    // Whether the buffer still claims exactly what it claimed at the start.
    bool Intact() const;

private:
    static void* RefuseRealloc(void* block, int size);
    static int s_calls;
    CBaseBuffer* m_buffer;
    BYTE m_last[1];
    BYTE m_lastByte;
    BYTE* m_fakeData;
    int m_fake;
    BYTE* m_savedData;
    int m_savedSize;
    int m_savedCapacity;
    CBaseBuffer::ReallocFunction m_savedRealloc;
};

}  // namespace buffers_test
