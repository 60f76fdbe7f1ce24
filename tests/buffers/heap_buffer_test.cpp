// CHeapBuffer: the object and its block on the process heap.
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "buffer_test_support.h"
#include "buffers/heap_buffer.h"
#include "growth_cases.h"

using namespace std::string_literals;
using buffers_test::Content;
using buffers_test::Fill;
using buffers_test::ReallocHook;
using buffers_test::Snapshot;
using buffers_test::Unchanged;

TEST(HeapBuffer, ObjectAndBlockLiveOnTheProcessHeap) {
    HANDLE heap = GetProcessHeap();
    CHeapBuffer* b = new CHeapBuffer;
    // This must stop the test on null: HeapValidate given a null block checks the whole heap
    // instead, and would pass without saying anything about this object.
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(HeapValidate(heap, 0, b));
    EXPECT_EQ(b->m_pData, nullptr);

    ASSERT_EQ(b->Append("abc", 3), S_OK);
    ASSERT_NE(b->m_pData, nullptr);
    EXPECT_TRUE(HeapValidate(heap, 0, b->m_pData));
    // HeapSize reports the size requested for the block, so it shows that growth asked for exactly
    // 3 bytes, and for 3 + 5 = 8 after the next append.
    EXPECT_EQ(HeapSize(heap, 0, b->m_pData), 3u);

    // Grown in place or moved by HeapReAlloc: still a process-heap block, exactly sized.
    ASSERT_EQ(b->Append("defgh", 5), S_OK);
    EXPECT_TRUE(HeapValidate(heap, 0, b->m_pData));
    EXPECT_EQ(HeapSize(heap, 0, b->m_pData), 8u);
    EXPECT_EQ(Content(*b), "abcdefgh");
    delete b;

    // The nothrow form is a separate overload of operator new, so it needs its own check that the
    // object comes from the process heap.
    CHeapBuffer* n = new (std::nothrow) CHeapBuffer;
    ASSERT_NE(n, nullptr);
    EXPECT_TRUE(HeapValidate(heap, 0, n));
    delete n;
}

// Here the object itself is on the stack and only its block comes from the heap.
TEST(HeapBuffer, LocalObjectKeepsItsBlockOnTheProcessHeap) {
    CHeapBuffer b;
    ASSERT_EQ(b.Format("%s %d", "line", 1), S_OK);
    EXPECT_EQ(Content(b), "line 1\0"s);
    EXPECT_TRUE(HeapValidate(GetProcessHeap(), 0, b.m_pData));
    b.Free();
    EXPECT_EQ(b.m_pData, nullptr);
}

TEST(HeapBuffer, SwapTwoHeapBuffers) {
    // The trace writer's exchange of pending and written text.
    CHeapBuffer pending, writing;
    ASSERT_EQ(pending.Format("%s", "pending"), S_OK);
    ASSERT_EQ(writing.Format("%s", "old"), S_OK);
    // Each object now owns, and will later free, a block that the other one allocated. That works
    // because both use the process heap.
    ASSERT_EQ(pending.Swap(&writing), S_OK);
    EXPECT_EQ(Content(pending), "old\0"s);
    EXPECT_EQ(Content(writing), "pending\0"s);
    // Empty drops the old text but keeps the swapped-in block for the next round. "next" with its
    // NUL needs 5 bytes where "old" took 4, so the received block must also be able to grow.
    pending.Empty();
    ASSERT_EQ(pending.AppendFormat("%s", "next"), S_OK);
    EXPECT_EQ(Content(pending), "next\0"s);
}

TEST(HeapBuffer, FailedGrowthLeavesTheBufferAsItWas) {
    for (size_t i = 0; i < buffers_test::kGrowthCaseCount; i++) {
        const buffers_test::GrowthCase& c = buffers_test::kGrowthCases[i];
        SCOPED_TRACE(c.name);
        CHeapBuffer b;
        Fill(&b, c.initial);
        Snapshot before(b);
        ReallocHook hook(&b);
        hook.FailAll();
        EXPECT_EQ(c.run(&b), E_OUTOFMEMORY);
        EXPECT_EQ(hook.calls(), 1);
        EXPECT_TRUE(Unchanged(before, b));
        // The block must still be a valid heap block after the failure, neither freed nor overrun.
        // It is not null here, since every row starts with some bytes.
        EXPECT_TRUE(HeapValidate(GetProcessHeap(), 0, b.m_pData));
    }
}
