#include <gtest/gtest.h>

#include "../../baseclasses/counting_unknown.h"
#include "dshowutil/media/copy_as_video_info.h"
#include "format_blocks.h"

namespace {

// CopyAsVideoInfo releases the reference that the destination held and takes one
// of its own on the source's pUnk; the partial match's temporary gives its back.
TEST(MediaTypeUnknownTest, CopyAsVideoInfoReferences) {
    CountingUnknown source;
    CountingUnknown previous;
    VIDEOINFOHEADER2 square = dshowutil_test::VideoInfo2(640, 480, 16, dshowutil_test::kYuy2, 4, 3);
    CMediaType src = dshowutil_test::Type(FORMAT_VideoInfo2, dshowutil_test::Of(square));
    src.pUnk = &source;
    source.AddRef();
    {
        CMediaType dst;
        dst.pUnk = &previous;
        previous.AddRef();
        EXPECT_TRUE(CopyAsVideoInfo(&src, &dst));
        EXPECT_EQ(1u, previous.m_refs);
        EXPECT_EQ(3u, source.m_refs);

        CMediaType proposal = dshowutil_test::Type(FORMAT_VideoInfo, dshowutil_test::BlockOf(dst));
        EXPECT_TRUE(proposal.MatchesPartial(&src));
        EXPECT_EQ(3u, source.m_refs);
    }
    EXPECT_EQ(2u, source.m_refs);
}

}  // namespace
