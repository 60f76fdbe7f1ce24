/*
 * Gives the buffer tests ways to make allocation fail, to compare a buffer before and after a
 * call, and to fake a huge size. ReallocHook and FakeSize both alter a live buffer in the
 * constructor and restore it in the destructor, so the buffer must outlive them.
 */
#include "buffer_test_support.h"

#include <cstdint>

namespace buffers_test {

// The realloc callback receives no buffer or context, so the hook's state is static and one
// ReallocHook can be live at a time.
CBaseBuffer::ReallocFunction ReallocHook::s_real = nullptr;
int ReallocHook::s_calls = 0;
bool ReallocHook::s_failing = false;

ReallocHook::ReallocHook(CBaseBuffer* buffer) : m_buffer(buffer) {
    s_real = buffer->m_pfnRealloc;
    s_calls = 0;
    s_failing = false;
    buffer->m_pfnRealloc = Hook;
}

ReallocHook::~ReallocHook() {
    m_buffer->m_pfnRealloc = s_real;
    s_real = nullptr;
}

void* ReallocHook::Hook(void* block, int size) {
    s_calls++;
    if (s_failing)
        return nullptr;
    return s_real(block, size);
}

// The bytes are copied, so later writes to the block show up as differences.
Snapshot::Snapshot(const CBaseBuffer& b)
    : data(b.m_pData),
      size(b.m_nSize),
      capacity(b.m_nCapacity),
      bytes(b.m_pData, b.m_pData + b.m_nSize) {}

::testing::AssertionResult Unchanged(const Snapshot& before, const CBaseBuffer& after) {
    // The pointer, size and capacity are compared first; the byte loop then reads within the same
    // extent.
    if (after.m_pData != before.data)
        return ::testing::AssertionFailure() << "block moved";
    if (after.m_nSize != before.size)
        return ::testing::AssertionFailure() << "size " << after.m_nSize << ", was " << before.size;
    if (after.m_nCapacity != before.capacity)
        return ::testing::AssertionFailure()
               << "capacity " << after.m_nCapacity << ", was " << before.capacity;
    for (int i = 0; i < before.size; i++) {
        if (after.m_pData[i] != before.bytes[i])
            return ::testing::AssertionFailure() << "byte " << i << " changed";
    }
    return ::testing::AssertionSuccess();
}

std::string Content(const CBaseBuffer& b) {
    return std::string(reinterpret_cast<const char*>(b.m_pData), b.m_nSize);
}

void Fill(CBaseBuffer* b, const std::string& bytes) {
    // Free drops spare capacity, so the append must allocate exactly the bytes given. A failed
    // ASSERT leaves Fill, not the calling test.
    b->Free();
    ASSERT_EQ(b->Append(bytes.data(), (int)bytes.size()), S_OK);
    ASSERT_EQ(b->m_nCapacity, (int)bytes.size());
}

int FakeSize::s_calls = 0;

FakeSize::FakeSize(CBaseBuffer* buffer, int fake, BYTE lastByte)
    : m_buffer(buffer),
      m_lastByte(lastByte),
      m_fake(fake),
      m_savedData(buffer->m_pData),
      m_savedSize(buffer->m_nSize),
      m_savedCapacity(buffer->m_nCapacity),
      m_savedRealloc(buffer->m_pfnRealloc) {
    m_last[0] = lastByte;
    s_calls = 0;
    // Integer arithmetic, so that m_fakeData[fake - 1] is m_last[0].
    m_fakeData = reinterpret_cast<BYTE*>(reinterpret_cast<uintptr_t>(m_last) + 1 -
                                         static_cast<uintptr_t>(fake));
    // With fake 1000 and m_last at address 5000, the data starts at 4001 and index 999 lands on
    // 5000. The bytes before that one do not belong to the buffer.
    buffer->m_pData = m_fakeData;
    buffer->m_nSize = fake;
    buffer->m_nCapacity = fake;
    // The fake pointer is no heap block, so it must not reach the real realloc.
    buffer->m_pfnRealloc = RefuseRealloc;
}

FakeSize::~FakeSize() {
    // Restoring the real pointer first keeps the buffer's later cleanup from freeing the fake one.
    m_buffer->m_pData = m_savedData;
    m_buffer->m_nSize = m_savedSize;
    m_buffer->m_nCapacity = m_savedCapacity;
    m_buffer->m_pfnRealloc = m_savedRealloc;
}

bool FakeSize::Intact() const {
    return m_buffer->m_pData == m_fakeData && m_buffer->m_nSize == m_fake &&
           m_buffer->m_nCapacity == m_fake && m_last[0] == m_lastByte;
}

void* FakeSize::RefuseRealloc(void*, int) {
    s_calls++;
    return nullptr;
}

}  // namespace buffers_test
