/*
 * Checks what is read out of video format blocks, namely picture size, aspect ratio, stride,
 * cropping rectangles and frame time, and how ApplyPictureAspect carries the aspect of one type
 * over to another. Media types are built in memory, some cut one byte short to fix the smallest
 * block accepted. Outputs are preset to impossible values, so that a failed call which writes
 * anyway is noticed. The calls that modify a type are also checked for what they leave alone.
 */
#include <gtest/gtest.h>

#include "dshowutil/picture/apply_picture_aspect.h"
#include "dshowutil/picture/frame_time.h"
#include "dshowutil/picture/picture_geometry.h"
#include "dshowutil/media/video_format.h"
#include "../media/format_blocks.h"

namespace {

using dshowutil_test::Bytes;

// The height is signed: a negative one describes a top-down picture.
CMediaType Rgb32(LONG width, LONG height) {
    return dshowutil_test::Type(
        FORMAT_VideoInfo, dshowutil_test::Of(dshowutil_test::VideoInfo(width, height, 32, BI_RGB)),
        MEDIASUBTYPE_RGB32);
}

TEST(PictureGeometryTest, SizeAndAspect) {
    struct Case {
        const char* name;
        CMediaType mt;
        HRESULT hr;
        int width, height, aspectX, aspectY;
    };
    // VIDEOINFOHEADER has no aspect fields, so width and height stand in for them, sign included:
    // 640 x -480 reports 640:-480. A block that is missing or too short for its format type gives
    // E_UNEXPECTED, while a format type that is not video gives E_INVALIDARG even with 88 bytes
    // behind it.
    Case cases[] = {
        {"top-down RGB32", Rgb32(640, -480), S_OK, 640, -480, 640, -480},
        {"VIDEOINFOHEADER2 16:9",
         dshowutil_test::Type(FORMAT_VideoInfo2, dshowutil_test::Of(dshowutil_test::VideoInfo2(
                                                     720, 576, 16, dshowutil_test::kYuy2, 16, 9))),
         S_OK, 720, 576, 16, 9},
        {"MPEG2VIDEOINFO 4:3",
         dshowutil_test::Type(
             FORMAT_MPEG2Video,
             dshowutil_test::Mpeg2(
                 dshowutil_test::VideoInfo2(720, 480, 16, dshowutil_test::kYuy2, 4, 3), 0, {})),
         S_OK, 720, 480, 4, 3},
        {"VIDEOINFOHEADER of 87 bytes",
         dshowutil_test::Type(
             FORMAT_VideoInfo,
             dshowutil_test::Prefix(dshowutil_test::VideoInfo(640, 480, 32, BI_RGB), 87)),
         E_UNEXPECTED, -1, -1, -1, -1},
        {"VIDEOINFOHEADER2 of 111 bytes",
         dshowutil_test::Type(
             FORMAT_VideoInfo2,
             dshowutil_test::Prefix(
                 dshowutil_test::VideoInfo2(720, 576, 16, dshowutil_test::kYuy2, 16, 9), 111)),
         E_UNEXPECTED, -1, -1, -1, -1},
        {"no block", dshowutil_test::Type(FORMAT_VideoInfo, {}), E_UNEXPECTED, -1, -1, -1, -1},
        {"audio format type", dshowutil_test::Type(FORMAT_WaveFormatEx, Bytes(88, 0)), E_INVALIDARG,
         -1, -1, -1, -1},
    };
    for (const Case& c : cases) {
        // The refused rows expect -1 in all four outputs, so nothing may be written before the
        // block has been accepted.
        int w = -1, h = -1, x = -1, y = -1;
        EXPECT_EQ(c.hr, GetVideoSizeAndAspect(&c.mt, &w, &h, &x, &y)) << c.name;
        EXPECT_EQ(c.width, w) << c.name;
        EXPECT_EQ(c.height, h) << c.name;
        EXPECT_EQ(c.aspectX, x) << c.name;
        EXPECT_EQ(c.aspectY, y) << c.name;
    }
    CMediaType topDown = Rgb32(640, -480);
    CMediaType bottomUp = Rgb32(640, 480);
    // A positive height means bottom-up for RGB only, so YUY2 of the same size must answer FALSE.
    CMediaType yuy2 = dshowutil_test::Type(
        FORMAT_VideoInfo,
        dshowutil_test::Of(dshowutil_test::VideoInfo(640, 480, 16, dshowutil_test::kYuy2)));
    EXPECT_FALSE(IsBottomUpRgb(&topDown));
    EXPECT_TRUE(IsBottomUpRgb(&bottomUp));
    EXPECT_FALSE(IsBottomUpRgb(&yuy2));
    // 720 x 576 shown at 16:9: pixels of 16 x 576 : 9 x 720 = 64:45.
    CMediaType wide = dshowutil_test::Type(
        FORMAT_VideoInfo2,
        dshowutil_test::Of(dshowutil_test::VideoInfo2(720, 576, 16, dshowutil_test::kYuy2, 16, 9)));
    // The ratio comes back in lowest terms: 9216:6480 divided by 144 is 64:45.
    int sarX = 0, sarY = 0;
    EXPECT_EQ(S_OK, GetSampleAspectRatio(&wide, &sarX, &sarY));
    EXPECT_EQ(64, sarX);
    EXPECT_EQ(45, sarY);
}

// The size is worked out from the format and the dimensions. The negative height of a YUY2 picture
// is accepted here and counted as 3 lines, whereas AlignAndComputeFormat refuses a negative height
// for YUV.
TEST(PictureGeometryTest, AlignedImageSize) {
    CMediaType yuy2 = dshowutil_test::Type(
        FORMAT_VideoInfo,
        dshowutil_test::Of(dshowutil_test::VideoInfo(641, -3, 16, dshowutil_test::kYuy2)));
    DWORD size = 0;
    EXPECT_EQ(S_OK, GetAlignedImageSize(&yuy2, &size));
    EXPECT_EQ(642u * 3 * 2, size);  // width rounded up to 642, abs(height)
    CMediaType hevc = dshowutil_test::Type(
        FORMAT_VideoInfo,
        dshowutil_test::Of(dshowutil_test::VideoInfo(640, 480, 24, dshowutil_test::kHevc)),
        VtFourccGuid(dshowutil_test::kHevc));
    // The header has a size and 24 bits a pixel, but a compressed format has no fixed image size,
    // so it is refused. The error differs from the one below, which means a known format whose
    // size does not fit.
    EXPECT_EQ(VFW_E_INVALID_MEDIA_TYPE, GetAlignedImageSize(&hevc, &size));
    CMediaType huge = Rgb32(0x10000, 0x10000);  // 2^34 bytes
    EXPECT_EQ(E_INVALIDARG, GetAlignedImageSize(&huge, &size));
}

// Takes the header by value, so the rows can share one i420 and change the rectangles in their own
// copy.
VIDEOINFOHEADER WithTarget(VIDEOINFOHEADER v, RECT source, RECT target) {
    v.rcSource = source;
    v.rcTarget = target;
    return v;
}

// GetFrameGeometry and HasCropping run on the same rows, because they read the same rectangles but
// answer different questions: what part is shown, and whether the rectangles ask for anything but
// the whole picture.
TEST(PictureGeometryTest, FrameGeometryAndCropping) {
    const RECT kEmpty = {0, 0, 0, 0};
    const RECT kWhole = {0, 0, 720, 576};
    VIDEOINFOHEADER i420 = dshowutil_test::VideoInfo(720, 576, 12, dshowutil_test::kI420);
    struct Case {
        const char* name;
        CMediaType mt;
        HRESULT hr;
        int width, height, stride, rows;
        BOOL cropping;
    };
    // The shown size comes from the target, while stride and rows stay those of the stored
    // picture: a target 704 wide still has a stride of 720. An empty rectangle means the whole
    // picture. A source starting at 8 counts as cropping without changing the size, and a target
    // of 2000 x 2000 is clipped to the picture yet still counts as cropping. RGB24 of width 33
    // takes (792 + 31) / 32 x 4 = 100 bytes. In the last row the call succeeds with a stride of 0,
    // so a caller has to test the stride as well.
    Case cases[] = {
        {"I420 target 704 wide",
         dshowutil_test::Type(FORMAT_VideoInfo,
                              dshowutil_test::Of(WithTarget(i420, kEmpty, RECT{0, 0, 704, 576}))),
         S_OK, 704, 576, 720, 576, TRUE},
        {"I420 empty target",
         dshowutil_test::Type(FORMAT_VideoInfo,
                              dshowutil_test::Of(WithTarget(i420, kEmpty, kEmpty))),
         S_OK, 720, 576, 720, 576, FALSE},
        {"whole-picture rectangles",
         dshowutil_test::Type(FORMAT_VideoInfo,
                              dshowutil_test::Of(WithTarget(i420, kWhole, kWhole))),
         S_OK, 720, 576, 720, 576, FALSE},
        {"source starting at 8",
         dshowutil_test::Type(FORMAT_VideoInfo,
                              dshowutil_test::Of(WithTarget(i420, RECT{8, 0, 720, 576}, kEmpty))),
         S_OK, 720, 576, 720, 576, TRUE},
        {"target larger than the picture is clipped",
         dshowutil_test::Type(FORMAT_VideoInfo,
                              dshowutil_test::Of(WithTarget(i420, kEmpty, RECT{0, 0, 2000, 2000}))),
         S_OK, 720, 576, 720, 576, TRUE},
        {"RGB24 stride in whole DWORDs",
         dshowutil_test::Type(FORMAT_VideoInfo,
                              dshowutil_test::Of(dshowutil_test::VideoInfo(33, -2, 24, BI_RGB))),
         S_OK, 33, 2, 100, 2, FALSE},
        {"V210 stride",
         dshowutil_test::Type(FORMAT_VideoInfo, dshowutil_test::Of(dshowutil_test::VideoInfo(
                                                    1280, 720, 20, VtFourcc('v', '2', '1', '0')))),
         S_OK, 1280, 720, 3456, 720, FALSE},
        {"P010 in VIDEOINFOHEADER2",
         dshowutil_test::Type(FORMAT_VideoInfo2,
                              dshowutil_test::Of(dshowutil_test::VideoInfo2(
                                  1920, 1080, 24, VtFourcc('P', '0', '1', '0'), 16, 9))),
         S_OK, 1920, 1080, 3840, 1080, FALSE},
        {"MPEG2VIDEOINFO of 135 bytes",
         dshowutil_test::Type(
             FORMAT_MPEG2Video,
             dshowutil_test::Prefix(
                 dshowutil_test::Mpeg2(
                     dshowutil_test::VideoInfo2(720, 576, 12, dshowutil_test::kI420, 4, 3), 0, {}),
                 135)),
         E_INVALIDARG, -1, -1, -1, -1, FALSE},
        {"grey video of 143 bytes",
         dshowutil_test::Type(
             FORMAT_VGRYVideoInfo,
             dshowutil_test::Of(dshowutil_test::VideoInfo(720, 576, 16, VGRY), Bytes(55, 0))),
         E_INVALIDARG, -1, -1, -1, -1, FALSE},
        {"MPEG-1 video is not one of the four",
         dshowutil_test::Type(
             FORMAT_MPEGVideo,
             dshowutil_test::Of(dshowutil_test::VideoInfo(720, 576, 12, dshowutil_test::kI420),
                                Bytes(64, 0))),
         E_INVALIDARG, -1, -1, -1, -1, FALSE},
        {"width 2^31 - 1: stride does not fit",
         dshowutil_test::Type(FORMAT_VideoInfo, dshowutil_test::Of(dshowutil_test::VideoInfo(
                                                    0x7FFFFFFF, 1, 32, BI_RGB))),
         S_OK, 0x7FFFFFFF, 1, 0, 1, FALSE},
    };
    for (const Case& c : cases) {
        int w = -1, h = -1, stride = -1, rows = -1;
        EXPECT_EQ(c.hr, GetFrameGeometry(&c.mt, &w, &h, &stride, &rows)) << c.name;
        EXPECT_EQ(c.width, w) << c.name;
        EXPECT_EQ(c.height, h) << c.name;
        EXPECT_EQ(c.stride, stride) << c.name;
        EXPECT_EQ(c.rows, rows) << c.name;
        // Preset to 1 so that the check below can tell rectangles that were cleared from
        // rectangles that were left alone.
        RECT s = {1, 1, 1, 1}, t = {1, 1, 1, 1};
        EXPECT_EQ(c.cropping, HasCropping(&c.mt, &s, &t)) << c.name;
        // For a type without usable geometry HasCropping answers FALSE and still clears the
        // rectangles, so a caller does not go on with old values.
        if (c.hr != S_OK) {
            EXPECT_TRUE(IsEmptyRect(&s) && s.left == 0 && t.right == 0) << c.name;
        }
    }
}

// A VIDEOINFOHEADER2 type of w by h pixels with the picture aspect x:y, 16 bits a pixel and YUY2
// unless told otherwise.
CMediaType Vih2(LONG w, LONG h, DWORD x, DWORD y, DWORD compression = dshowutil_test::kYuy2) {
    return dshowutil_test::Type(FORMAT_VideoInfo2, dshowutil_test::Of(dshowutil_test::VideoInfo2(
                                                       w, h, 16, compression, x, y)));
}

// The destination has no aspect fields, so the aspect is expressed by resizing the picture: 720 x
// 576 at 16:9 becomes 1024 x 576.
TEST(PictureGeometryTest, ApplyPictureAspectToVideoInfo) {
    CMediaType src = Vih2(720, 576, 16, 9);
    CMediaType dst = dshowutil_test::Type(
        FORMAT_VideoInfo,
        dshowutil_test::Of(dshowutil_test::VideoInfo(720, 576, 16, dshowutil_test::kYuy2)));
    ASSERT_EQ(S_OK, ApplyPictureAspect(&dst, &src));
    const VIDEOINFOHEADER* v = reinterpret_cast<const VIDEOINFOHEADER*>(dst.pbFormat);
    EXPECT_EQ(1024, v->bmiHeader.biWidth);  // MulDiv(576, 16, 9)
    EXPECT_EQ(576, v->bmiHeader.biHeight);
    // Both rectangles have to follow the new width. Left at 720, they would crop the widened
    // picture.
    EXPECT_EQ(1024, v->rcSource.right);
    EXPECT_EQ(1024, v->rcTarget.right);
    EXPECT_EQ(576, v->rcSource.bottom);
    EXPECT_EQ(576, v->rcTarget.bottom);
    // The header and the media type both store the image size, and the two must agree: 1024 x 576
    // x 2 = 1179648 bytes.
    EXPECT_EQ(1024u * 576 * 2, v->bmiHeader.biSizeImage);
    EXPECT_EQ(1024u * 576 * 2, dst.lSampleSize);
    EXPECT_EQ(16, v->bmiHeader.biBitCount);

    // A top-down destination keeps its sign.
    CMediaType topDown = dshowutil_test::Type(
        FORMAT_VideoInfo,
        dshowutil_test::Of(dshowutil_test::VideoInfo(720, -576, 16, dshowutil_test::kYuy2)));
    ASSERT_EQ(S_OK, ApplyPictureAspect(&topDown, &src));
    // The sign of biHeight gives the line order, so recomputing the size must not lose it.
    EXPECT_EQ(-576, GetBitmapInfoHeader(&topDown)->biHeight);
}

// This destination has aspect fields of its own, so the ratio goes there, along with the
// interlace, copy protection and control flags of the source.
TEST(PictureGeometryTest, ApplyPictureAspectToVideoInfo2) {
    VIDEOINFOHEADER2 s = dshowutil_test::VideoInfo2(720, 576, 16, dshowutil_test::kYuy2, 721, 577);
    s.dwInterlaceFlags = 0x81;
    s.dwCopyProtectFlags = 1;
    s.dwControlFlags = 0x1234;
    CMediaType src = dshowutil_test::Type(FORMAT_VideoInfo2, dshowutil_test::Of(s));
    // The negative height must not leak into the aspect: the fields are unsigned, and 576 is
    // expected below.
    CMediaType dst = Vih2(720, -576, 4, 3);
    ASSERT_EQ(S_OK, ApplyPictureAspect(&dst, &src));
    const VIDEOINFOHEADER2* d = reinterpret_cast<const VIDEOINFOHEADER2*>(dst.pbFormat);
    EXPECT_EQ(720u, d->dwPictAspectRatioX);  // 721 stands for the width 720
    EXPECT_EQ(576u, d->dwPictAspectRatioY);
    EXPECT_EQ(0x81u, d->dwInterlaceFlags);
    EXPECT_EQ(1u, d->dwCopyProtectFlags);
    EXPECT_EQ(0x1234u, d->dwControlFlags);
    // A square-pixel source keeps the destination's aspect.
    CMediaType square = Vih2(640, 480, 4, 3);
    // 640 x 480 at 4:3 has square pixels, as 640 x 3 = 480 x 4, so it brings no stretch to carry
    // over and 16:9 stays.
    CMediaType keep = Vih2(720, 576, 16, 9);
    ASSERT_EQ(S_OK, ApplyPictureAspect(&keep, &square));
    EXPECT_EQ(16u, reinterpret_cast<const VIDEOINFOHEADER2*>(keep.pbFormat)->dwPictAspectRatioX);
}

// The rows share one outcome, an unchanged destination, whether the call refuses or succeeds with
// nothing to do.
TEST(PictureGeometryTest, ApplyPictureAspectRefusals) {
    CMediaType src = Vih2(720, 576, 16, 9);
    Bytes vih = dshowutil_test::Of(dshowutil_test::VideoInfo(720, 576, 16, dshowutil_test::kYuy2));
    struct Case {
        const char* name;
        CMediaType dst;
        CMediaType src;
        HRESULT hr;
    };
    // The error tells what was wrong: E_POINTER for a missing block on either side, E_UNEXPECTED
    // for a source that is not a complete VIDEOINFOHEADER2, E_INVALIDARG for a destination or a
    // result that cannot be used. In the RGB32 row the overflow matters most: -1 from MulDiv would
    // pass there for a top-down picture of one line, so it has to be caught as a failure and not
    // merely as a bad height.
    Case cases[] = {
        {"source not VIDEOINFOHEADER2", dshowutil_test::Type(FORMAT_VideoInfo, vih),
         dshowutil_test::Type(FORMAT_VideoInfo, vih), E_UNEXPECTED},
        {"source of 111 bytes", dshowutil_test::Type(FORMAT_VideoInfo, vih),
         dshowutil_test::Type(
             FORMAT_VideoInfo2,
             dshowutil_test::Prefix(
                 dshowutil_test::VideoInfo2(720, 576, 16, dshowutil_test::kYuy2, 16, 9), 111)),
         E_UNEXPECTED},
        {"source without a block", dshowutil_test::Type(FORMAT_VideoInfo, vih),
         dshowutil_test::Type(FORMAT_VideoInfo2, {}), E_POINTER},
        {"destination VIDEOINFOHEADER of 87 bytes",
         dshowutil_test::Type(FORMAT_VideoInfo, Bytes(vih.begin(), vih.begin() + 87)), src,
         E_INVALIDARG},
        {"destination VIDEOINFOHEADER2 of 111 bytes",
         dshowutil_test::Type(
             FORMAT_VideoInfo2,
             dshowutil_test::Prefix(
                 dshowutil_test::VideoInfo2(720, 576, 16, dshowutil_test::kYuy2, 4, 3), 111)),
         src, E_INVALIDARG},
        {"destination of an audio format", dshowutil_test::Type(FORMAT_WaveFormatEx, Bytes(200, 0)),
         src, E_INVALIDARG},
        {"destination without a block", dshowutil_test::Type(FORMAT_VideoInfo, {}), src, E_POINTER},
        {"destination subtype without a code",
         dshowutil_test::Type(FORMAT_VideoInfo, vih, VtFourccGuid(dshowutil_test::kHevc)), src,
         E_INVALIDARG},
        {"0:0 aspect changes nothing", dshowutil_test::Type(FORMAT_VideoInfo, vih),
         Vih2(720, 576, 0, 0), S_OK},
        {"0:0 aspect into VIDEOINFOHEADER2", Vih2(720, 576, 4, 3), Vih2(720, 576, 0, 0), S_OK},
        {"same size changes nothing", dshowutil_test::Type(FORMAT_VideoInfo, vih),
         Vih2(720, 576, 720, 576), S_OK},
        // MulDiv(720, 0x7FFFFFFF, 1) overflows: -1 is no height.
        {"source aspect 1:0x7FFFFFFF", dshowutil_test::Type(FORMAT_VideoInfo, vih),
         Vih2(720, 576, 1, 0x7FFFFFFF), E_INVALIDARG},
        {"source aspect 1:0x7FFFFFFF into RGB32, which has top-down pictures",
         dshowutil_test::Type(FORMAT_VideoInfo,
                              dshowutil_test::Of(dshowutil_test::VideoInfo(720, 576, 32, BI_RGB)),
                              MEDIASUBTYPE_RGB32),
         Vih2(720, 576, 1, 0x7FFFFFFF), E_INVALIDARG},
    };
    for (Case& c : cases) {
        // Block and sample size are recorded before the call. A refusal after a partial write, say
        // a new width with the old image size, would fail here.
        Bytes before = dshowutil_test::BlockOf(c.dst);
        ULONG sampleSize = c.dst.lSampleSize;
        EXPECT_EQ(c.hr, ApplyPictureAspect(&c.dst, &c.src)) << c.name;
        EXPECT_EQ(before, dshowutil_test::BlockOf(c.dst)) << c.name;
        EXPECT_EQ(sampleSize, c.dst.lSampleSize) << c.name;
    }
}

// Frame times count units of 100 ns: 400000 is 40 ms, or 25 frames a second. Where the block has
// no usable time, GetAvgTimePerFrame falls back to 333333, about 30 frames a second.
TEST(PictureGeometryTest, FrameTime) {
    VIDEOINFOHEADER v = dshowutil_test::VideoInfo(16, 16, 16, dshowutil_test::kYuy2);
    v.AvgTimePerFrame = 0;
    struct Case {
        const char* name;
        CMediaType mt;
        bool hasField;
        REFERENCE_TIME time;
        REFERENCE_TIME stored;  // as the block holds it; 0 without the field
    };
    // The field takes the 8 bytes from offset 40, after two rectangles of 16 bytes and two DWORDs,
    // so 48 bytes are enough although the whole header needs 88. With 47 bytes the field is cut
    // and counts as absent.
    Case cases[] = {
        {"VIDEOINFOHEADER 25 fps",
         dshowutil_test::Type(FORMAT_VideoInfo, dshowutil_test::Of(dshowutil_test::VideoInfo(
                                                    16, 16, 16, dshowutil_test::kYuy2))),
         true, 400000, 400000},
        {"stored 0 taken as the default",
         dshowutil_test::Type(FORMAT_VideoInfo, dshowutil_test::Of(v)), true, 333333, 0},
        {"MPEG2VIDEOINFO",
         dshowutil_test::Type(
             FORMAT_MPEG2Video,
             dshowutil_test::Mpeg2(
                 dshowutil_test::VideoInfo2(16, 16, 16, dshowutil_test::kYuy2, 1, 1), 0, {})),
         true, 400000, 400000},
        {"block of 48 bytes holds the field",
         dshowutil_test::Type(
             FORMAT_VideoInfo,
             dshowutil_test::Prefix(dshowutil_test::VideoInfo(16, 16, 16, dshowutil_test::kYuy2),
                                    48)),
         true, 400000, 400000},
        {"block of 47 bytes does not",
         dshowutil_test::Type(
             FORMAT_VideoInfo,
             dshowutil_test::Prefix(dshowutil_test::VideoInfo(16, 16, 16, dshowutil_test::kYuy2),
                                    47)),
         false, 333333, 0},
        {"audio", dshowutil_test::Type(FORMAT_WaveFormatEx, Bytes(88, 0)), false, 333333, 0},
        {"no block", dshowutil_test::Type(FORMAT_VideoInfo2, {}), false, 333333, 0},
    };
    for (Case& c : cases) {
        // The pointer tells a stored 0 from an absent field. GetStoredAvgTimePerFrame gives 0 for
        // both, and GetAvgTimePerFrame gives the default for both.
        EXPECT_EQ(c.hasField, GetAvgTimePerFramePtr(&c.mt) != nullptr) << c.name;
        EXPECT_EQ(c.time, GetAvgTimePerFrame(&c.mt)) << c.name;
        EXPECT_EQ(c.stored, GetStoredAvgTimePerFrame(&c.mt)) << c.name;
        EXPECT_DOUBLE_EQ(10000000.0 / c.time, GetFrameRate(&c.mt)) << c.name;
        // This must come after the reads above, since it overwrites the time in the block. Without
        // the field the call fails, and the next line still finds the default.
        EXPECT_EQ(c.hasField ? S_OK : VFW_E_INVALID_MEDIA_TYPE, SetAvgTimePerFrame(&c.mt, 417083))
            << c.name;
        EXPECT_EQ(c.hasField ? 417083 : 333333, GetAvgTimePerFrame(&c.mt)) << c.name;
    }
    // A null type is accepted and gets the default rate: 10000000 / 333333 = 30.00003.
    EXPECT_NEAR(30.00003, GetFrameRate(nullptr), 1e-5);
}

}  // namespace
