// Byte operations of CBuffer: exact growth, reuse of the block, and failed growth
// leaving the buffer as it was.
#include <gtest/gtest.h>

#include <string>

#include "buffer_test_support.h"
#include "buffers/buffer.h"
#include "growth_cases.h"

using namespace std::string_literals;
using buffers_test::Content;
using buffers_test::Fill;
using buffers_test::ReallocHook;
using buffers_test::Snapshot;
using buffers_test::Unchanged;

TEST(BufferBytes, NewBufferHoldsNothing) {
    CBuffer b;
    EXPECT_EQ(b.m_pData, nullptr);
    EXPECT_EQ(b.m_nSize, 0);
    EXPECT_EQ(b.m_nCapacity, 0);
    EXPECT_EQ(b.m_pAttached, nullptr);
}

// An empty buffer answers true for zero and negative sizes without calling the allocator.
// Reserve(10) makes the one call, and Reserve(4) fits in the capacity of 10, so the count stays at
// 1.
TEST(BufferBytes, ReserveGrowsToExactlyTheSizeAskedAndNeverShrinks) {
    CBuffer b;
    ReallocHook hook(&b);
    EXPECT_TRUE(b.Reserve(0));
    EXPECT_TRUE(b.Reserve(-5));
    EXPECT_EQ(b.m_pData, nullptr);
    EXPECT_EQ(hook.calls(), 0);

    EXPECT_TRUE(b.Reserve(10));
    EXPECT_NE(b.m_pData, nullptr);
    EXPECT_EQ(b.m_nCapacity, 10);
    EXPECT_EQ(b.m_nSize, 0);
    EXPECT_TRUE(b.Reserve(4));
    EXPECT_EQ(b.m_nCapacity, 10);
    EXPECT_EQ(hook.calls(), 1);
}

// Fill leaves no slack, so each append has to grow: 8 + 3 = 11, then 11 + 1 = 12. Rounding the
// capacity up or doubling it would break these checks.
TEST(BufferBytes, AppendGrowsByTheShortfallOnly) {
    CBuffer b;
    Fill(&b, "01234567");  // size 8, capacity 8
    ASSERT_EQ(b.Append("abc", 3), S_OK);
    EXPECT_EQ(b.m_nCapacity, 11);
    EXPECT_EQ(Content(b), "01234567abc");
    ASSERT_EQ(b.AppendByte('d'), S_OK);
    EXPECT_EQ(b.m_nCapacity, 12);
    EXPECT_EQ(Content(b), "01234567abcd");
}

TEST(BufferBytes, AppendOfNothingChangesNothing) {
    CBuffer b;
    Fill(&b, "ab");
    Snapshot before(b);
    EXPECT_EQ(b.Append("x", 0), S_OK);
    EXPECT_EQ(b.Append(nullptr, 0), S_OK);
    EXPECT_TRUE(Unchanged(before, b));
}

// Here a null source with a count is an error, while Assign takes the same arguments as a request
// for zero bytes.
TEST(BufferBytes, AppendFromNullWithACountIsRefused) {
    CBuffer b;
    Fill(&b, "ab");
    Snapshot before(b);
    EXPECT_EQ(b.Append(nullptr, 3), E_POINTER);
    EXPECT_TRUE(Unchanged(before, b));
}

TEST(BufferBytes, EmptyKeepsTheBlockForTheNextAppend) {
    CBuffer b;
    Fill(&b, "0123456789");
    BYTE* block = b.m_pData;
    b.Empty();
    EXPECT_EQ(b.m_nSize, 0);
    EXPECT_EQ(b.m_nCapacity, 10);
    // The hook goes on after Fill so that it counts only the append under test; 6 bytes fit in the
    // 10 kept by Empty.
    ReallocHook hook(&b);
    ASSERT_EQ(b.Append("abcdef", 6), S_OK);
    EXPECT_EQ(hook.calls(), 0);
    EXPECT_EQ(b.m_pData, block);
    EXPECT_EQ(Content(b), "abcdef");
}

TEST(BufferBytes, AssignReplacesOrZeroes) {
    CBuffer b;
    Fill(&b, "abcdef");
    ASSERT_EQ(b.Assign("xy", 2), S_OK);
    EXPECT_EQ(Content(b), "xy");
    // Two bytes fit in the old block, so the capacity stays 6, and the four zeros that follow fit
    // in it too.
    EXPECT_EQ(b.m_nCapacity, 6);
    ASSERT_EQ(b.Assign(nullptr, 4), S_OK);
    EXPECT_EQ(Content(b), "\0\0\0\0"s);
    ASSERT_EQ(b.Assign(nullptr, 0), S_OK);
    EXPECT_EQ(b.m_nSize, 0);
}

TEST(BufferBytes, AssignFromItsOwnContent) {
    CBuffer b;
    Fill(&b, "abcdef");
    // Source bytes 2 to 4 overlap target bytes 0 to 2 in the same block, so Assign must cope with
    // overlap and must not discard the old content before copying.
    ASSERT_EQ(b.Assign(b.m_pData + 2, 3), S_OK);
    EXPECT_EQ(Content(b), "cde");
}

TEST(BufferBytes, AppendAndGetGivesTheWholeContent) {
    CBuffer b;
    Fill(&b, "ab");
    const char more[] = "cde";
    // Both arguments work in two directions: on entry they describe the 3 bytes to add, without
    // the array's NUL, and on success they describe the whole content, 2 + 3 = 5 bytes.
    const void* p = more;
    int n = 3;
    ASSERT_EQ(b.AppendAndGet(&p, &n), S_OK);
    EXPECT_EQ(p, b.m_pData);
    EXPECT_EQ(n, 5);
    EXPECT_EQ(Content(b), "abcde");
}

TEST(BufferBytes, GetWritePointerMakesRoomBehindTheContent) {
    CBuffer b;
    Fill(&b, "ab");
    BYTE* p = nullptr;
    ASSERT_EQ(b.GetWritePointer(&p, 5), S_OK);
    EXPECT_EQ(p, b.m_pData + 2);
    EXPECT_EQ(b.m_nSize, 2);
    EXPECT_EQ(b.m_nCapacity, 7);
    // A null result pointer is accepted and the room is still ensured. Room is counted from the
    // size, not the capacity: 2 + 1 = 3 fits in 7, while the next call needs 2 + 6 = 8 and grows.
    ASSERT_EQ(b.GetWritePointer(nullptr, 1), S_OK);
    EXPECT_EQ(b.m_nCapacity, 7);
    ASSERT_EQ(b.ReserveAdditional(6), S_OK);
    EXPECT_EQ(b.m_nCapacity, 8);
    EXPECT_EQ(Content(b), "ab");
}

TEST(BufferBytes, FreeReleasesTheBlock) {
    CBuffer b;
    Fill(&b, "abc");
    b.Free();
    EXPECT_EQ(b.m_pData, nullptr);
    EXPECT_EQ(b.m_nSize, 0);
    EXPECT_EQ(b.m_nCapacity, 0);
    ASSERT_EQ(b.Append("x", 1), S_OK);
    EXPECT_EQ(Content(b), "x");
}

TEST(BufferBytes, SwapExchangesBlockSizeAndCapacity) {
    CBuffer a, b;
    Fill(&a, "abc");
    ASSERT_EQ(b.Reserve(10), TRUE);
    ASSERT_EQ(b.Append("xy", 2), S_OK);
    BYTE* blockA = a.m_pData;
    BYTE* blockB = b.m_pData;
    ASSERT_EQ(a.Swap(&b), S_OK);
    EXPECT_EQ(a.m_pData, blockB);
    EXPECT_EQ(Content(a), "xy");
    EXPECT_EQ(a.m_nCapacity, 10);
    EXPECT_EQ(b.m_pData, blockA);
    EXPECT_EQ(Content(b), "abc");
    EXPECT_EQ(b.m_nCapacity, 3);

    Snapshot before(a);
    EXPECT_EQ(a.Swap(nullptr), E_POINTER);
    // The same call made through the base type must refuse null as well.
    EXPECT_EQ(static_cast<CBaseBuffer&>(a).Swap(nullptr), E_POINTER);
    EXPECT_TRUE(Unchanged(before, a));
}

TEST(BufferBytes, FailedGrowthLeavesTheBufferAsItWas) {
    for (size_t i = 0; i < buffers_test::kGrowthCaseCount; i++) {
        const buffers_test::GrowthCase& c = buffers_test::kGrowthCases[i];
        SCOPED_TRACE(c.name);
        CBuffer b;
        Fill(&b, c.initial);
        Snapshot before(b);
        // The hook comes after Fill and the snapshot so that setup can still allocate. Being
        // declared after the buffer, it is destroyed first, and the buffer has its own reallocate
        // function back when it is destroyed.
        ReallocHook hook(&b);
        hook.FailAll();
        EXPECT_EQ(c.run(&b), E_OUTOFMEMORY);
        // Exactly one call shows that the operation got as far as the allocator and did not retry
        // after the failure.
        EXPECT_EQ(hook.calls(), 1);
        EXPECT_TRUE(Unchanged(before, b));
    }
}
