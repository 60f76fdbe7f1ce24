// The attached buffer that a CBuffer owns.
#include <gtest/gtest.h>

#include <string>

#include "buffer_test_support.h"
#include "buffers/buffer.h"

using buffers_test::Content;
using buffers_test::ReallocHook;

TEST(BufferAttached, SetGetAndDelete) {
    CBuffer b;
    // Both outputs start with values that differ from the expected null and 0, so GetAttached must
    // write them even when nothing is attached.
    const BYTE* data = reinterpret_cast<const BYTE*>(1);
    int size = -1;
    ASSERT_EQ(b.GetAttached(&data, &size), S_OK);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0);

    ASSERT_EQ(b.SetAttached("xyz", 3), S_OK);
    ASSERT_EQ(b.GetAttached(&data, &size), S_OK);
    ASSERT_EQ(size, 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), "xyz");
    // Either result may be declined: null output pointers are accepted.
    EXPECT_EQ(b.GetAttached(nullptr, nullptr), S_OK);

    // A second call replaces the bytes and does not append: "xyz" becomes "ab", not "xyzab".
    ASSERT_EQ(b.SetAttached("ab", 2), S_OK);
    ASSERT_EQ(b.GetAttached(&data, &size), S_OK);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), "ab");

    // Size 0 deletes the attached buffer even with a valid pointer; further down, a null pointer
    // does so even with size 5.
    ASSERT_EQ(b.SetAttached("ab", 0), S_OK);
    EXPECT_EQ(b.m_pAttached, nullptr);
    ASSERT_EQ(b.GetAttached(&data, &size), S_OK);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0);

    ASSERT_EQ(b.SetAttached("ab", 2), S_OK);
    ASSERT_EQ(b.SetAttached(nullptr, 5), S_OK);
    EXPECT_EQ(b.m_pAttached, nullptr);
}

TEST(BufferAttached, EmptyKeepsItFreeDeletesIt) {
    CBuffer b;
    ASSERT_EQ(b.Append("main", 4), S_OK);
    ASSERT_EQ(b.SetAttached("side", 4), S_OK);
    // Empty leaves the attached buffer and its bytes in place, while Free drops both blocks.
    b.Empty();
    ASSERT_NE(b.m_pAttached, nullptr);
    EXPECT_EQ(Content(*b.m_pAttached), "side");
    b.Free();
    EXPECT_EQ(b.m_pAttached, nullptr);
    EXPECT_EQ(b.m_pData, nullptr);
}

TEST(BufferAttached, FreeThroughTheBaseDeletesIt) {
    CBuffer b;
    ASSERT_EQ(b.SetAttached("side", 4), S_OK);
    // The call goes through the base type, so the attached buffer goes away only if Free is
    // virtual.
    static_cast<CBaseBuffer&>(b).Free();
    EXPECT_EQ(b.m_pAttached, nullptr);
}

TEST(BufferAttached, SwapExchangesTheAttachedBuffers) {
    CBuffer a, b;
    ASSERT_EQ(a.Append("a", 1), S_OK);
    ASSERT_EQ(a.SetAttached("a-side", 6), S_OK);
    ASSERT_EQ(b.Append("b", 1), S_OK);
    // The pointer is kept to show that Swap moves the attached object itself and does not copy its
    // bytes.
    CBuffer* aSide = a.m_pAttached;
    ASSERT_EQ(a.Swap(&b), S_OK);
    EXPECT_EQ(a.m_pAttached, nullptr);
    EXPECT_EQ(b.m_pAttached, aSide);
    EXPECT_EQ(Content(a), "b");
    EXPECT_EQ(Content(b), "a");
}

TEST(BufferAttached, FailedGrowthKeepsTheOldAttachedBytes) {
    CBuffer b;
    ASSERT_EQ(b.SetAttached("ab", 2), S_OK);
    CBuffer* side = b.m_pAttached;
    // The hook sits on the attached buffer, not on b, because growing from 2 to 10 bytes
    // reallocates that buffer's block.
    ReallocHook hook(side);
    hook.FailAll();
    EXPECT_EQ(b.SetAttached("0123456789", 10), E_OUTOFMEMORY);
    EXPECT_EQ(b.m_pAttached, side);
    EXPECT_EQ(Content(*side), "ab");
}

TEST(BufferAttached, DeletingThroughTheBaseReleasesEverything) {
    // Under the sanitizers a leak of the block or of the attached buffer fails here.
    CBaseBuffer* b = new CBuffer;
    ASSERT_EQ(b->Append("main", 4), S_OK);
    ASSERT_EQ(static_cast<CBuffer*>(b)->SetAttached("side", 4), S_OK);
    // Deleting through the base pointer needs a virtual destructor to reach the attached buffer.
    delete b;
}
