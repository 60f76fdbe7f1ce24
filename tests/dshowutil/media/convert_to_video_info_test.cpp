#include <gtest/gtest.h>

#include "baseclasses/task_mem.h"
#include "dshowutil/media/video_info_convert.h"
#include "format_blocks.h"

namespace {

using dshowutil_test::Bytes;

// The VIDEOINFOHEADER that a VIDEOINFOHEADER2 becomes without aspect correction:
// its five leading fields and its header.
VIDEOINFOHEADER AsVideoInfo(const VIDEOINFOHEADER2& v2) {
    VIDEOINFOHEADER v;
    std::memset(&v, 0, sizeof(v));
    v.rcSource = v2.rcSource;
    v.rcTarget = v2.rcTarget;
    v.dwBitRate = v2.dwBitRate;
    v.dwBitErrorRate = v2.dwBitErrorRate;
    v.AvgTimePerFrame = v2.AvgTimePerFrame;
    v.bmiHeader = v2.bmiHeader;
    return v;
}

template <typename F>
VIDEOINFOHEADER AsVideoInfo(const VIDEOINFOHEADER2& v2, F change) {
    VIDEOINFOHEADER v = AsVideoInfo(v2);
    change(v);
    return v;
}

VIDEOINFOHEADER2 Hd(LONG height, DWORD x, DWORD y) {
    VIDEOINFOHEADER2 v = dshowutil_test::VideoInfo2(1920, height, 16, dshowutil_test::kYuy2, x, y);
    v.rcSource = RECT{0, 0, 1920, 1080};
    v.rcTarget = RECT{0, 0, 1920, 1080};
    v.dwBitErrorRate = 3;
    return v;
}

VIDEOINFOHEADER2 WithHeader(VIDEOINFOHEADER2 v, WORD bitCount, DWORD compression, DWORD biSize) {
    v.bmiHeader.biBitCount = bitCount;
    v.bmiHeader.biCompression = compression;
    v.bmiHeader.biSize = biSize;
    return v;
}

struct Case {
    const char* name;
    GUID formattype;
    Bytes block;
    BOOL correctAspect;
    HRESULT hr;
    GUID resultFormat;
    Bytes result;  // the block after the conversion (the old one when it failed)
};

std::vector<Case> Cases() {
    std::vector<Case> cases;
    VIDEOINFOHEADER2 hd = Hd(1080, 16, 9);
    cases.push_back({"VIDEOINFOHEADER2 16:9, no correction", FORMAT_VideoInfo2,
                     dshowutil_test::Of(hd), FALSE, S_OK, FORMAT_VideoInfo,
                     dshowutil_test::Of(AsVideoInfo(hd))});

    // MulDiv(576, 16, 9) = 1024 > 720: the width grows; rows of 1024 x 16 bits are
    // 2048 bytes, x 576 = 1179648.
    VIDEOINFOHEADER2 sd = dshowutil_test::VideoInfo2(720, 576, 16, dshowutil_test::kYuy2, 16, 9);
    sd.rcSource = RECT{0, 0, 720, 576};
    cases.push_back({"aspect correction widens 720x576 at 16:9", FORMAT_VideoInfo2,
                     dshowutil_test::Of(sd), TRUE, S_OK, FORMAT_VideoInfo,
                     dshowutil_test::Of(AsVideoInfo(sd, [](VIDEOINFOHEADER& v) {
                         v.rcSource = RECT{0, 0, 0, 0};
                         v.bmiHeader.biWidth = 1024;
                         v.bmiHeader.biSizeImage = 1179648;
                     }))});
    // MulDiv(1080, 4, 3) = 1440 < 1920, so the height grows: MulDiv(1920, 3, 4) = 1440;
    // rows of 3840 bytes x 1440 = 5529600.
    VIDEOINFOHEADER2 hd43 = Hd(1080, 4, 3);
    cases.push_back({"aspect correction heightens 1920x1080 at 4:3", FORMAT_VideoInfo2,
                     dshowutil_test::Of(hd43), TRUE, S_OK, FORMAT_VideoInfo,
                     dshowutil_test::Of(AsVideoInfo(hd43, [](VIDEOINFOHEADER& v) {
                         v.rcSource = RECT{0, 0, 0, 0};
                         v.rcTarget = RECT{0, 0, 0, 0};
                         v.bmiHeader.biHeight = 1440;
                         v.bmiHeader.biSizeImage = 5529600;
                     }))});
    VIDEOINFOHEADER2 hd43TopDown = Hd(-1080, 4, 3);
    cases.push_back({"aspect correction keeps a top-down picture top-down", FORMAT_VideoInfo2,
                     dshowutil_test::Of(hd43TopDown), TRUE, S_OK, FORMAT_VideoInfo,
                     dshowutil_test::Of(AsVideoInfo(hd43TopDown, [](VIDEOINFOHEADER& v) {
                         v.rcSource = RECT{0, 0, 0, 0};
                         v.rcTarget = RECT{0, 0, 0, 0};
                         v.bmiHeader.biHeight = -1440;
                         v.bmiHeader.biSizeImage = 5529600;
                     }))});

    // MPEG2VIDEOINFO: everything from byte 132 on stands behind the header, in biSize.
    VIDEOINFOHEADER2 hevc = WithHeader(Hd(1080, 16, 9), 0, dshowutil_test::kHevc, 40);
    Bytes sequence = dshowutil_test::Pattern(30, 0xA0);
    cases.push_back(
        {"MPEG2VIDEOINFO 132 + 30 bytes", FORMAT_MPEG2Video,
         dshowutil_test::Mpeg2(hevc, 30, sequence), FALSE, S_OK, FORMAT_VideoInfo,
         dshowutil_test::Of(AsVideoInfo(hevc, [](VIDEOINFOHEADER& v) { v.bmiHeader.biSize = 70; }),
                            sequence)});
    cases.push_back({"MPEG2VIDEOINFO of exactly 132 bytes", FORMAT_MPEG2Video,
                     dshowutil_test::Mpeg2(hevc, 0, {}), FALSE, S_OK, FORMAT_VideoInfo,
                     dshowutil_test::Of(AsVideoInfo(hevc))});
    // An MPEG2VIDEOINFO header is read as 40 bytes whatever its biSize (the MPEG-2 fields
    // follow it at byte 112); the new biSize is 40 + 30, the appended area.
    VIDEOINFOHEADER2 hevcCounted = WithHeader(hevc, 0, dshowutil_test::kHevc, 40 + 30);
    cases.push_back({"MPEG2VIDEOINFO whose biSize counts its 30 codec bytes", FORMAT_MPEG2Video,
                     dshowutil_test::Mpeg2(hevcCounted, 30, sequence), FALSE, S_OK,
                     FORMAT_VideoInfo, dshowutil_test::Of(AsVideoInfo(hevcCounted), sequence)});
    VIDEOINFOHEADER2 hevc44 = WithHeader(hevc, 0, dshowutil_test::kHevc, 44);
    cases.push_back(
        {"MPEG2VIDEOINFO header of 44 bytes", FORMAT_MPEG2Video,
         dshowutil_test::Mpeg2(hevc44, 30, sequence), FALSE, S_OK, FORMAT_VideoInfo,
         dshowutil_test::Of(
             AsVideoInfo(hevc44, [](VIDEOINFOHEADER& v) { v.bmiHeader.biSize = 70; }), sequence)});
    // 162 bytes: a header at 72 may reach byte 162, so biSize 90 fits and 91 does not.
    VIDEOINFOHEADER2 hevc90 = WithHeader(hevc, 0, dshowutil_test::kHevc, 90);
    cases.push_back(
        {"MPEG2VIDEOINFO header that ends with the block", FORMAT_MPEG2Video,
         dshowutil_test::Mpeg2(hevc90, 30, sequence), FALSE, S_OK, FORMAT_VideoInfo,
         dshowutil_test::Of(
             AsVideoInfo(hevc90, [](VIDEOINFOHEADER& v) { v.bmiHeader.biSize = 70; }), sequence)});
    Bytes mpeg2PastEnd =
        dshowutil_test::Mpeg2(WithHeader(hevc, 0, dshowutil_test::kHevc, 91), 30, sequence);
    cases.push_back({"MPEG2VIDEOINFO header one byte past the block", FORMAT_MPEG2Video,
                     mpeg2PastEnd, FALSE, VFW_E_INVALID_MEDIA_TYPE, FORMAT_MPEG2Video,
                     mpeg2PastEnd});
    Bytes mpeg2Short =
        dshowutil_test::Mpeg2(WithHeader(hevc, 0, dshowutil_test::kHevc, 39), 30, sequence);
    cases.push_back({"MPEG2VIDEOINFO header under 40 bytes", FORMAT_MPEG2Video, mpeg2Short, FALSE,
                     VFW_E_INVALID_MEDIA_TYPE, FORMAT_MPEG2Video, mpeg2Short});

    // 150-byte VIDEOINFOHEADER2 blocks whose header is 78 bytes: 38 bytes of extension.
    Bytes extension = dshowutil_test::Pattern(38, 0x30);
    VIDEOINFOHEADER2 rgb24Ext = WithHeader(hd, 24, dshowutil_test::kHevc, 78);
    cases.push_back({"biBitCount 24, FOURCC, biSize 78", FORMAT_VideoInfo2,
                     dshowutil_test::Of(rgb24Ext, extension), FALSE, S_OK, FORMAT_VideoInfo,
                     dshowutil_test::Of(AsVideoInfo(rgb24Ext), extension)});
    VIDEOINFOHEADER2 hevcExt = WithHeader(hd, 0, dshowutil_test::kHevc, 78);
    cases.push_back({"biBitCount 0, FOURCC, biSize 78: codec data, not a palette",
                     FORMAT_VideoInfo2, dshowutil_test::Of(hevcExt, extension), FALSE, S_OK,
                     FORMAT_VideoInfo, dshowutil_test::Of(AsVideoInfo(hevcExt), extension)});
    VIDEOINFOHEADER2 hevcExt8 = WithHeader(hd, 8, dshowutil_test::kHevc, 78);
    cases.push_back({"biBitCount 8, FOURCC, biSize 78: codec data, not a palette",
                     FORMAT_VideoInfo2, dshowutil_test::Of(hevcExt8, extension), FALSE, S_OK,
                     FORMAT_VideoInfo, dshowutil_test::Of(AsVideoInfo(hevcExt8), extension)});
    Bytes pastEnd = dshowutil_test::Of(WithHeader(hd, 0, dshowutil_test::kHevc, 79), extension);
    cases.push_back({"codec data one byte past the block", FORMAT_VideoInfo2, pastEnd, FALSE,
                     VFW_E_INVALID_MEDIA_TYPE, FORMAT_VideoInfo2, pastEnd});
    Bytes shortHeader = dshowutil_test::Of(WithHeader(hd, 0, dshowutil_test::kHevc, 39), extension);
    cases.push_back({"biSize under 40", FORMAT_VideoInfo2, shortHeader, FALSE,
                     VFW_E_INVALID_MEDIA_TYPE, FORMAT_VideoInfo2, shortHeader});

    // Uncompressed RGB: 8 bits per pixel with 2^8 palette entries; 16-bit BI_BITFIELDS
    // with three masks.
    VIDEOINFOHEADER2 rgb8 = WithHeader(hd, 8, BI_RGB, 40);
    Bytes palette = dshowutil_test::Pattern(1024, 0x01);
    cases.push_back({"8-bit RGB palette", FORMAT_VideoInfo2, dshowutil_test::Of(rgb8, palette),
                     FALSE, S_OK, FORMAT_VideoInfo,
                     dshowutil_test::Of(AsVideoInfo(rgb8), palette)});
    Bytes shortPalette = dshowutil_test::Of(rgb8, dshowutil_test::Pattern(1020, 0x01));
    cases.push_back({"8-bit RGB palette one entry short", FORMAT_VideoInfo2, shortPalette, FALSE,
                     VFW_E_INVALID_MEDIA_TYPE, FORMAT_VideoInfo2, shortPalette});
    VIDEOINFOHEADER2 masks = WithHeader(hd, 16, BI_BITFIELDS, 40);
    Bytes maskBytes = dshowutil_test::Pattern(12, 0x70);
    cases.push_back({"16-bit BI_BITFIELDS masks", FORMAT_VideoInfo2,
                     dshowutil_test::Of(masks, maskBytes), FALSE, S_OK, FORMAT_VideoInfo,
                     dshowutil_test::Of(AsVideoInfo(masks), maskBytes)});

    // A header that describes nothing behind it: the old block's bytes at positions 88
    // on (its header bytes 16 to 35) stay where they were.
    Bytes spare = dshowutil_test::Of(hd, dshowutil_test::Pattern(20, 0x55));
    cases.push_back(
        {"trailing bytes the header does not describe", FORMAT_VideoInfo2, spare, FALSE, S_OK,
         FORMAT_VideoInfo,
         dshowutil_test::Of(AsVideoInfo(hd), Bytes(spare.begin() + 88, spare.begin() + 108))});

    Bytes grey = dshowutil_test::Of(dshowutil_test::VideoInfo(320, 240, 8, VGRY),
                                    dshowutil_test::Pattern(56, 1));
    cases.push_back({"grey video changes its format type only", FORMAT_VGRYVideoInfo, grey, FALSE,
                     S_OK, FORMAT_VideoInfo, grey});
    Bytes vih = dshowutil_test::Of(dshowutil_test::VideoInfo(320, 240, 16, dshowutil_test::kYuy2),
                                   dshowutil_test::Pattern(4, 1));
    cases.push_back(
        {"VIDEOINFOHEADER stays", FORMAT_VideoInfo, vih, TRUE, S_OK, FORMAT_VideoInfo, vih});
    Bytes mpeg1 = dshowutil_test::Of(dshowutil_test::VideoInfo(320, 240, 0, 0),
                                     dshowutil_test::Pattern(16, 1));
    cases.push_back({"MPEG1VIDEOINFO is refused", FORMAT_MPEGVideo, mpeg1, FALSE, E_INVALIDARG,
                     FORMAT_MPEGVideo, mpeg1});
    Bytes short2 = dshowutil_test::Prefix(hd, 111);
    cases.push_back({"VIDEOINFOHEADER2 of 111 bytes", FORMAT_VideoInfo2, short2, FALSE,
                     VFW_E_INVALID_MEDIA_TYPE, FORMAT_VideoInfo2, short2});
    Bytes shortMpeg2 = dshowutil_test::Prefix(dshowutil_test::Mpeg2(hevc, 0, {}), 131);
    cases.push_back({"MPEG2VIDEOINFO of 131 bytes", FORMAT_MPEG2Video, shortMpeg2, FALSE,
                     VFW_E_INVALID_MEDIA_TYPE, FORMAT_MPEG2Video, shortMpeg2});
    return cases;
}

TEST(ConvertToVideoInfoTest, InPlace) {
    for (const Case& c : Cases()) {
        CMediaType mt = dshowutil_test::Type(c.formattype, c.block, MEDIASUBTYPE_YUY2);
        EXPECT_EQ(c.hr, ConvertToVideoInfo(&mt, c.correctAspect)) << c.name;
        EXPECT_TRUE(mt.formattype == c.resultFormat) << c.name;
        EXPECT_EQ(c.result, dshowutil_test::BlockOf(mt)) << c.name;
        EXPECT_TRUE(mt.subtype == MEDIASUBTYPE_YUY2) << c.name;
    }
}

TEST(ConvertToVideoInfoTest, IntoASecondType) {
    for (const Case& c : Cases()) {
        CMediaType src = dshowutil_test::Type(c.formattype, c.block, MEDIASUBTYPE_YUY2);
        CMediaType dst;
        HRESULT hr = ConvertToVideoInfoCopy(&src, &dst, c.correctAspect);
        EXPECT_EQ(c.hr, hr) << c.name;
        EXPECT_EQ(c.block, dshowutil_test::BlockOf(src)) << c.name << ": source unchanged";
        EXPECT_TRUE(src.formattype == c.formattype) << c.name;
        if (SUCCEEDED(hr)) {
            EXPECT_TRUE(dst.formattype == c.resultFormat) << c.name;
            EXPECT_EQ(c.result, dshowutil_test::BlockOf(dst)) << c.name;
            EXPECT_TRUE(dst.majortype == MEDIATYPE_Video) << c.name;
        }
    }
}

TEST(ConvertToVideoInfoTest, MissingBlock) {
    struct MissingCase {
        const char* name;
        GUID formattype;
        ULONG cbFormat;
        HRESULT inPlace;
        HRESULT copy;
    };
    const MissingCase kCases[] = {
        {"VIDEOINFOHEADER2, large cbFormat", FORMAT_VideoInfo2, 100000, E_POINTER, E_POINTER},
        {"MPEG2VIDEOINFO, large cbFormat", FORMAT_MPEG2Video, 100000, E_POINTER, E_POINTER},
        {"VIDEOINFOHEADER2, cbFormat 0", FORMAT_VideoInfo2, 0, VFW_E_INVALID_MEDIA_TYPE, E_POINTER},
    };
    for (const MissingCase& c : kCases) {
        CMediaType mt(&MEDIATYPE_Video);
        mt.SetFormatType(&c.formattype);
        mt.cbFormat = c.cbFormat;
        CMediaType dst;
        EXPECT_EQ(c.copy, ConvertToVideoInfoCopy(&mt, &dst, FALSE)) << c.name;
        EXPECT_EQ(c.inPlace, ConvertToVideoInfo(&mt, FALSE)) << c.name;
        EXPECT_TRUE(mt.formattype == c.formattype) << c.name;
        mt.cbFormat = 0;
    }
}

// Out of memory for the shorter block: the old block stays with its old length and
// takes the result; the bytes behind it keep their old values.
TEST(ConvertToVideoInfoTest, ShorterBlockOutOfMemoryKeepsTheOldBlock) {
    VIDEOINFOHEADER2 hevc = WithHeader(Hd(1080, 16, 9), 0, dshowutil_test::kHevc, 78);
    Bytes extension = dshowutil_test::Pattern(38, 0x30);
    Bytes block = dshowutil_test::Of(hevc, extension);                  // 150 bytes
    Bytes expected = dshowutil_test::Of(AsVideoInfo(hevc), extension);  // 126 bytes ...
    expected.insert(expected.end(), block.begin() + 126, block.end());  // ... then the old 24

    CMediaType mt = dshowutil_test::Type(FORMAT_VideoInfo2, block);
    VtTaskMemFailAfter(0, 1);
    HRESULT hr = ConvertToVideoInfo(&mt, FALSE);
    VtTaskMemFailNone();
    EXPECT_EQ(S_OK, hr);
    EXPECT_TRUE(mt.formattype == FORMAT_VideoInfo);
    EXPECT_EQ(expected, dshowutil_test::BlockOf(mt));

    // The copy: its first allocation (the type copy) succeeds, the shorter block fails.
    CMediaType src = dshowutil_test::Type(FORMAT_VideoInfo2, block);
    CMediaType dst;
    VtTaskMemFailAfter(1, 1);
    hr = ConvertToVideoInfoCopy(&src, &dst, FALSE);
    VtTaskMemFailNone();
    EXPECT_EQ(S_OK, hr);
    EXPECT_EQ(expected, dshowutil_test::BlockOf(dst));
    EXPECT_EQ(block, dshowutil_test::BlockOf(src));

    // No memory for the type copy at all.
    CMediaType dst2;
    VtTaskMemFailAfter(0, 1);
    hr = ConvertToVideoInfoCopy(&src, &dst2, FALSE);
    VtTaskMemFailNone();
    EXPECT_EQ(E_OUTOFMEMORY, hr);
    EXPECT_EQ(0u, dst2.cbFormat);
}

TEST(ConvertToVideoInfoTest, ExpandToAspectRatio) {
    struct AspectCase {
        const char* name;
        int width, height, x, y;
        int expectedWidth, expectedHeight;
    };
    const AspectCase kCases[] = {
        {"width grows: MulDiv(576, 16, 9) = 1024", 720, 576, 16, 9, 1024, 576},
        {"height grows: MulDiv(1920, 3, 4) = 1440", 1920, 1080, 4, 3, 1920, 1440},
        {"top-down height grows negative", 1920, -1080, 4, 3, 1920, -1440},
        {"height 0 turns negative: MulDiv(640, 3, 4) = 480", 640, 0, 4, 3, 640, -480},
        {"already at the aspect", 640, 480, 4, 3, 640, 480},
        {"rounds up: MulDiv(482, 4, 3) = 642.67 -> 643", 600, 482, 4, 3, 643, 482},
        {"rounds down: MulDiv(481, 4, 3) = 641.33 -> 641", 600, 481, 4, 3, 641, 481},
    };
    for (const AspectCase& c : kCases) {
        int w = c.width, h = c.height;
        ExpandToAspectRatio(&w, &h, c.x, c.y);
        EXPECT_EQ(c.expectedWidth, w) << c.name;
        EXPECT_EQ(c.expectedHeight, h) << c.name;
    }
}

// A hostile aspect that the expansion cannot follow is refused, with nothing written.
TEST(ConvertToVideoInfoTest, AnAspectThatGivesNoPictureIsRefused) {
    struct Case {
        const char* name;
        DWORD x, y;
    };
    const Case kCases[] = {
        {"the height overflows: MulDiv(720, 0x7FFFFFFF, 1) < 0", 1, 0x7FFFFFFF},
        {"the width overflows: MulDiv(576, 0x7FFFFFFF, 1) < 0", 0x7FFFFFFF, 1},
        {"an aspect term that is no positive int", 0x80000000, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const VIDEOINFOHEADER2 src =
            dshowutil_test::VideoInfo2(720, 576, 16, dshowutil_test::kYuy2, c.x, c.y);
        VIDEOINFOHEADER dst;
        std::memset(&dst, 0xAB, sizeof(dst));
        const VIDEOINFOHEADER before = dst;
        EXPECT_FALSE(
            FillVideoInfoFromVideoInfo2(&dst, sizeof(dst), &src, sizeof(src), TRUE, FALSE));
        EXPECT_EQ(0, std::memcmp(&before, &dst, sizeof(dst)));
        // Without the correction the same block converts.
        EXPECT_TRUE(
            FillVideoInfoFromVideoInfo2(&dst, sizeof(dst), &src, sizeof(src), FALSE, FALSE));
        // The type conversions refuse it too, and leave the type as it was.
        CMediaType mt = dshowutil_test::Type(FORMAT_VideoInfo2, dshowutil_test::Of(src));
        EXPECT_EQ(VFW_E_INVALID_MEDIA_TYPE, ConvertToVideoInfo(&mt, TRUE));
        EXPECT_TRUE(IsEqualGUID(FORMAT_VideoInfo2, mt.formattype));
        EXPECT_EQ(dshowutil_test::Of(src), dshowutil_test::BlockOf(mt));
        CMediaType copy;
        EXPECT_EQ(VFW_E_INVALID_MEDIA_TYPE, ConvertToVideoInfoCopy(&mt, &copy, TRUE));
        EXPECT_EQ(S_OK, ConvertToVideoInfo(&mt, FALSE));
    }
}

}  // namespace
