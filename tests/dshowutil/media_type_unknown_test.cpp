#include <gtest/gtest.h>

#include "../baseclasses/counting_unknown.h"
#include "dshowutil/copy_as_video_info.h"
#include "format_blocks.h"

namespace {

// CopyAsVideoInfo releases the reference that the destination held and takes one
// of its own on the source's pUnk; the partial match's temporary gives its back.
TEST(MediaTypeUnknownTest, CopyAsVideoInfoReferences) {
    CountingUnknown source;
    CountingUnknown previous;
    VIDEOINFOHEADER2 square = fb::VideoInfo2(640, 480, 16, fb::kYuy2, 4, 3);
    CMediaType src = fb::Type(FORMAT_VideoInfo2, fb::Of(square));
    src.pUnk = &source;
    source.AddRef();
    {
        CMediaType dst;
        dst.pUnk = &previous;
        previous.AddRef();
        EXPECT_TRUE(CopyAsVideoInfo(&src, &dst));
        EXPECT_EQ(1u, previous.m_refs);
        EXPECT_EQ(3u, source.m_refs);

        CMediaType proposal = fb::Type(FORMAT_VideoInfo, fb::BlockOf(dst));
        EXPECT_TRUE(proposal.MatchesPartial(&src));
        EXPECT_EQ(3u, source.m_refs);
    }
    EXPECT_EQ(2u, source.m_refs);
}

}  // namespace
