/*
 * Checks how a media type's format block is read: where its BITMAPINFOHEADER lies, which
 * rectangles, frame time and aspect it gives, and whether its pixels are square. Two base layouts
 * underlie the cases: blocks that begin with a VIDEOINFOHEADER have the bitmap header at byte 48,
 * those that begin with a VIDEOINFOHEADER2 at byte 72. The format type selects the layout and the
 * least length, and a shorter block is refused. Returned pointers lead into the type's own block,
 * so they last no longer than it does.
 */
#include <gtest/gtest.h>

#include "dshowutil/picture/square_pixel.h"
#include "dshowutil/media/video_format.h"
#include "format_blocks.h"

namespace {

using dshowutil_test::Bytes;

// Blocks of each layout at the minimum of GetBitmapInfoHeader and one byte short;
// headerAt is the byte the header starts at (-1: none found).
TEST(VideoFormatTest, GetBitmapInfoHeaderMinimums) {
    VIDEOINFOHEADER2 v2 = dshowutil_test::VideoInfo2(640, 480, 16, dshowutil_test::kYuy2, 4, 3);
    Bytes vih2 = dshowutil_test::Of(v2, dshowutil_test::Pattern(100, 1));
    Bytes vih = dshowutil_test::Of(dshowutil_test::VideoInfo(640, 480, 16, dshowutil_test::kYuy2),
                                   dshowutil_test::Pattern(100, 1));
    struct Case {
        const char* name;
        GUID formattype;
        // Refers to vih (88 + 100 = 188 bytes) or vih2 (112 + 100 = 212), which must outlive the
        // table; a row's type is built from the first length bytes.
        const Bytes& source;
        size_t length;
        int headerAt;
    };
    // The least length belongs to the format type, not to the end of the bitmap header. With the
    // header at 48 it ends at 88, yet MPEG1VIDEOINFO must reach 96, where its sequence header
    // starts, and grey video 144. With the header at 72 it ends at 112, yet MPEG2VIDEOINFO must
    // reach 132.
    const Case kCases[] = {
        {"VIDEOINFOHEADER 88", FORMAT_VideoInfo, vih, 88, 48},
        {"VIDEOINFOHEADER 87", FORMAT_VideoInfo, vih, 87, -1},
        {"MPEG1VIDEOINFO 96", FORMAT_MPEGVideo, vih, 96, 48},
        {"MPEG1VIDEOINFO 95", FORMAT_MPEGVideo, vih, 95, -1},
        {"grey video 144", FORMAT_VGRYVideoInfo, vih, 144, 48},
        {"grey video 143", FORMAT_VGRYVideoInfo, vih, 143, -1},
        {"VIDEOINFOHEADER2 112", FORMAT_VideoInfo2, vih2, 112, 72},
        {"VIDEOINFOHEADER2 111", FORMAT_VideoInfo2, vih2, 111, -1},
        {"MPEG2VIDEOINFO 132", FORMAT_MPEG2Video, vih2, 132, 72},
        {"MPEG2VIDEOINFO 131", FORMAT_MPEG2Video, vih2, 131, -1},
        {"not a video format", FORMAT_WaveFormatEx, vih, 188, -1},
    };
    for (const Case& c : kCases) {
        CMediaType mt = dshowutil_test::Type(c.formattype,
                                             Bytes(c.source.begin(), c.source.begin() + c.length));
        BITMAPINFOHEADER* h = GetBitmapInfoHeader(&mt);
        if (c.headerAt < 0) {
            EXPECT_EQ(nullptr, h) << c.name;
        } else {
            EXPECT_EQ(mt.pbFormat + c.headerAt, (BYTE*)h) << c.name;
        }
    }
    CMediaType none(&MEDIATYPE_Video);
    none.SetFormatType(&FORMAT_VideoInfo);
    // A large cbFormat must not be enough: pbFormat is null, so an address 48 bytes into the block
    // would point at nothing.
    none.cbFormat = 100000;
    EXPECT_EQ(nullptr, GetBitmapInfoHeader(&none)) << "no block, large cbFormat";
    // Back to zero before the destructor runs, so that length and missing block agree.
    none.cbFormat = 0;
}

// Only the three layouts with codec data behind the header have a kind of their own.
TEST(VideoFormatTest, KindByFormatType) {
    EXPECT_EQ(kVideoFormatVideoInfo, GetVideoFormatKind(&FORMAT_VideoInfo));
    EXPECT_EQ(kVideoFormatVideoInfo2, GetVideoFormatKind(&FORMAT_VideoInfo2));
    EXPECT_EQ(kVideoFormatMpeg2Video, GetVideoFormatKind(&FORMAT_MPEG2Video));
    // Kind and header are separate questions: MPEG-1 and grey video have no kind of their own, yet
    // GetBitmapInfoHeader finds their header at 48.
    EXPECT_EQ(kVideoFormatOther, GetVideoFormatKind(&FORMAT_MPEGVideo));
    EXPECT_EQ(kVideoFormatOther, GetVideoFormatKind(&FORMAT_VGRYVideoInfo));
    EXPECT_EQ(kVideoFormatOther, GetVideoFormatKind(&FORMAT_WaveFormatEx));
    EXPECT_EQ(kVideoFormatOther, GetVideoFormatKind(nullptr));
}

TEST(VideoFormatTest, GetFormatPictureInfo) {
    VIDEOINFOHEADER2 v2 = dshowutil_test::VideoInfo2(720, -576, 16, dshowutil_test::kYuy2, 16, 9);
    v2.rcSource = RECT{8, 0, 712, 576};
    v2.AvgTimePerFrame = 333667;
    // This layout has no aspect fields, so its rows expect width and absolute height: 720 and 576
    // from a biHeight of -576.
    VIDEOINFOHEADER v = dshowutil_test::VideoInfo(720, -576, 16, dshowutil_test::kYuy2);
    v.rcTarget = RECT{0, 0, 720, 576};
    Bytes tail = dshowutil_test::Pattern(64, 1);
    struct Case {
        const char* name;
        GUID formattype;
        Bytes block;
        bool ok;
        DWORD aspectX, aspectY;
        REFERENCE_TIME frameTime;
        int headerAt;
    };
    // The MPEG rows need the whole structure, with the one-element sequence header array and any
    // padding: 88 + 16 = 104 and 112 + 20 + 4 = 136. GetBitmapInfoHeader accepts 96 and 132 for
    // the same two types, so a header found there does not mean that this call succeeds.
    const Case kCases[] = {
        {"VIDEOINFOHEADER: aspect from the header", FORMAT_VideoInfo, dshowutil_test::Of(v), true,
         720, 576, dshowutil_test::kFrameTime25, 48},
        {"MPEG1VIDEOINFO at 104", FORMAT_MPEGVideo,
         dshowutil_test::Of(v, dshowutil_test::Pattern(16, 1)), true, 720, 576,
         dshowutil_test::kFrameTime25, 48},
        {"MPEG1VIDEOINFO at 103", FORMAT_MPEGVideo,
         dshowutil_test::Of(v, dshowutil_test::Pattern(15, 1)), false, 0, 0, 0, 0},
        {"grey video at 144", FORMAT_VGRYVideoInfo,
         dshowutil_test::Of(v, dshowutil_test::Pattern(56, 1)), true, 720, 576,
         dshowutil_test::kFrameTime25, 48},
        {"VIDEOINFOHEADER2: aspect from its fields", FORMAT_VideoInfo2, dshowutil_test::Of(v2),
         true, 16, 9, 333667, 72},
        {"MPEG2VIDEOINFO at 136", FORMAT_MPEG2Video,
         dshowutil_test::Mpeg2(v2, 4, dshowutil_test::Pattern(4, 1)), true, 16, 9, 333667, 72},
        {"MPEG2VIDEOINFO at 132 is refused", FORMAT_MPEG2Video, dshowutil_test::Mpeg2(v2, 0, {}),
         false, 0, 0, 0, 0},
        {"VIDEOINFOHEADER2 at 111", FORMAT_VideoInfo2, dshowutil_test::Prefix(v2, 111), false, 0, 0,
         0, 0},
        {"not a video format", FORMAT_WaveFormatEx, dshowutil_test::Of(v, tail), false, 0, 0, 0, 0},
    };
    for (const Case& c : kCases) {
        CMediaType mt = dshowutil_test::Type(c.formattype, c.block);
        const RECT* source = nullptr;
        const RECT* target = nullptr;
        REFERENCE_TIME frameTime = -1;
        DWORD x = 0, y = 0;
        const BITMAPINFOHEADER* h = nullptr;
        ASSERT_EQ(c.ok,
                  GetFormatPictureInfo(&mt, &source, &target, &frameTime, &x, &y, &h) != FALSE)
            << c.name;
        // A refused row checks the return value alone; its zeros are compared with nothing.
        if (!c.ok) {
            continue;
        }
        EXPECT_EQ(c.aspectX, x) << c.name;
        EXPECT_EQ(c.aspectY, y) << c.name;
        EXPECT_EQ(c.frameTime, frameTime) << c.name;
        // Both layouts begin with rcSource and rcTarget, 16 bytes each, hence the same offsets 0
        // and 16 for each accepted row.
        EXPECT_EQ(mt.pbFormat, (const BYTE*)source) << c.name;
        EXPECT_EQ(mt.pbFormat + 16, (const BYTE*)target) << c.name;
        EXPECT_EQ(mt.pbFormat + c.headerAt, (const BYTE*)h) << c.name;
    }
    EXPECT_FALSE(IsVideoFormatType(&FORMAT_WaveFormatEx));
    EXPECT_FALSE(IsVideoFormatType(&GUID_NULL));
}

TEST(VideoFormatTest, SquarePixels) {
    // The rule under test: pixels are square when x times the height equals y times the width. The
    // size comes from rcTarget, or from the header if the target is empty.
    auto with = [](LONG w, LONG h, DWORD x, DWORD y, RECT target) {
        VIDEOINFOHEADER2 v = dshowutil_test::VideoInfo2(w, h, 16, dshowutil_test::kYuy2, x, y);
        v.rcTarget = target;
        return v;
    };
    struct Case {
        const char* name;
        VIDEOINFOHEADER2 block;
        bool square;
    };
    const Case kCases[] = {
        // 4 x 480 = 1920 = 3 x 640
        {"640x480 at 4:3, empty target", with(640, 480, 4, 3, {0, 0, 0, 0}), true},
        {"640x-480 at 4:3: abs(biHeight)", with(640, -480, 4, 3, {0, 0, 0, 0}), true},
        // 16 x 576 = 9216, 9 x 720 = 6480
        {"720x576 at 16:9", with(720, 576, 16, 9, {0, 0, 720, 576}), false},
        // the target, not the header: 16 x 360 = 5760 = 9 x 640
        {"640x360 target at 16:9", with(720, 576, 16, 9, {40, 108, 680, 468}), true},
        // 65536 x 65536 = 2^32 and 65536 x 131072 = 2^33: both 0 in 32 bits
        {"products past 32 bits", with(1, 1, 65536, 65536, {0, 0, 131072, 65536}), false},
        {"products of 2^32 each", with(1, 1, 65536, 65536, {0, 0, 65536, 65536}), true},
    };
    for (const Case& c : kCases) {
        // The bare structure and the media type that wraps it must give the same answer, through
        // the general check as well.
        EXPECT_EQ(c.square, IsSquarePixelHeader(&c.block) != FALSE) << c.name;
        CMediaType mt = dshowutil_test::Type(FORMAT_VideoInfo2, dshowutil_test::Of(c.block));
        EXPECT_EQ(c.square, IsVideoInfo2SquarePixel(&mt) != FALSE) << c.name;
        EXPECT_EQ(c.square, IsSquarePixelFormat(&mt) != FALSE) << c.name;
    }
    VIDEOINFOHEADER2 square = with(640, 480, 4, 3, {0, 0, 0, 0});
    CMediaType shortBlock =
        dshowutil_test::Type(FORMAT_VideoInfo2, dshowutil_test::Prefix(square, 111));
    // The values alone would pass as square, but the block lacks its last byte.
    EXPECT_FALSE(IsVideoInfo2SquarePixel(&shortBlock));
    CMediaType mpeg2 = dshowutil_test::Type(
        FORMAT_MPEG2Video, dshowutil_test::Mpeg2(square, 4, dshowutil_test::Pattern(4, 1)));
    EXPECT_TRUE(IsVideoInfo2SquarePixel(&mpeg2));
    CMediaType vih = dshowutil_test::Type(
        FORMAT_VideoInfo,
        dshowutil_test::Of(dshowutil_test::VideoInfo(720, 576, 16, dshowutil_test::kYuy2)));
    // With no aspect fields there is nothing to compare: the VIDEOINFOHEADER2 check says no, while
    // the general one takes the type as square, even at 720 x 576.
    EXPECT_FALSE(IsVideoInfo2SquarePixel(&vih));
    EXPECT_TRUE(IsSquarePixelFormat(&vih));
}

}  // namespace
