/*
 * Checks the reference counting of a media type's pUnk through each way of copying one. The first
 * test makes copies by copy constructor, assignment and CreateMediaType, expects one more
 * reference for each, and expects the count back at one after the scope ends. The second makes a
 * copy run out of memory and expects the count unmoved.
 */
#include <gtest/gtest.h>

#include "baseclasses/media_type.h"
#include "baseclasses/task_mem.h"
#include "counting_unknown.h"
#include "platform/dshow_guids.h"

namespace {

CMediaType WithUnknown(IUnknown* unknown) {
    CMediaType mt(&MEDIATYPE_Video);
    const BYTE block[4] = {1, 2, 3, 4};
    mt.SetFormat(block, sizeof(block));
    mt.pUnk = unknown;
    unknown->AddRef();  // the type's own reference
    return mt;
}

TEST(MediaTypeUnknownTest, EachCopyHoldsItsOwnReference) {
    CountingUnknown unknown;
    {
        CMediaType a = WithUnknown(&unknown);
        EXPECT_EQ(2u, unknown.m_refs);
        CMediaType b(a);
        EXPECT_EQ(3u, unknown.m_refs);
        CMediaType c;
        c = a;
        EXPECT_EQ(4u, unknown.m_refs);
        AM_MEDIA_TYPE* created = CreateMediaType(&a);
        EXPECT_EQ(5u, unknown.m_refs);
        DeleteMediaType(created);
        EXPECT_EQ(4u, unknown.m_refs);
        // Assigning an empty type takes c's count away: 4 falls to 3, while a and b keep theirs.
        c.Set(CMediaType());
        EXPECT_EQ(3u, unknown.m_refs) << "Set releases the reference it replaces";
    }
    EXPECT_EQ(1u, unknown.m_refs);
}

TEST(MediaTypeUnknownTest, FailedCopyHoldsNoReference) {
    CountingUnknown unknown;
    CMediaType a = WithUnknown(&unknown);
    ULONG before = unknown.m_refs;
    AM_MEDIA_TYPE target;
    VtTaskMemFailAfter(0, 1);
    HRESULT hr = CopyMediaType(&target, &a);
    VtTaskMemFailNone();
    EXPECT_EQ(E_OUTOFMEMORY, hr);
    EXPECT_EQ(nullptr, target.pUnk);
    EXPECT_EQ(before, unknown.m_refs);
    // Freeing the failed target must release nothing, which holds because its pUnk is null.
    FreeMediaType(target);
    EXPECT_EQ(before, unknown.m_refs);
}

}  // namespace
