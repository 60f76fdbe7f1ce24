#include <gtest/gtest.h>

#include "dshowutil/media/media_type_match.h"
#include "format_blocks.h"

namespace {

using dshowutil_test::Bytes;

// Builds the right-hand type from the left one by one change.
struct Case {
    const char* name;
    CMediaType left;
    CMediaType right;
    bool equal;
};

CMediaType Vih(const VIDEOINFOHEADER& v, const GUID& subtype = MEDIASUBTYPE_YUY2) {
    return dshowutil_test::Type(FORMAT_VideoInfo, dshowutil_test::Of(v), subtype);
}

VIDEOINFOHEADER Yuy2_640x480() {
    return dshowutil_test::VideoInfo(640, 480, 16, dshowutil_test::kYuy2);
}

template <typename F>
VIDEOINFOHEADER Changed(F change) {
    VIDEOINFOHEADER v = Yuy2_640x480();
    change(v);
    return v;
}

std::vector<Case> Cases() {
    std::vector<Case> cases;
    CMediaType base = Vih(Yuy2_640x480());
    cases.push_back({"identical types", base, base, true});
    cases.push_back({"only biSizeImage differs", base,
                     Vih(Changed([](VIDEOINFOHEADER& v) { v.bmiHeader.biSizeImage = 614400; })),
                     true});
    cases.push_back({"only biXPelsPerMeter differs", base,
                     Vih(Changed([](VIDEOINFOHEADER& v) { v.bmiHeader.biXPelsPerMeter = 2835; })),
                     true});
    cases.push_back({"only biClrImportant differs", base,
                     Vih(Changed([](VIDEOINFOHEADER& v) { v.bmiHeader.biClrImportant = 7; })),
                     true});
    cases.push_back({"biWidth differs", base,
                     Vih(Changed([](VIDEOINFOHEADER& v) { v.bmiHeader.biWidth = 642; })), false});
    cases.push_back({"bit rate differs only", base,
                     Vih(Changed([](VIDEOINFOHEADER& v) { v.dwBitRate = 5; })), true});

    VIDEOINFOHEADER i420 = dshowutil_test::VideoInfo(640, 480, 12, dshowutil_test::kI420);
    VIDEOINFOHEADER i420TopDown = i420;
    i420TopDown.bmiHeader.biHeight = -480;
    cases.push_back({"I420 -480 equals 480 (YUV list)", Vih(i420TopDown), Vih(i420), true});
    VIDEOINFOHEADER rgb = dshowutil_test::VideoInfo(640, 480, 24, BI_RGB);
    VIDEOINFOHEADER rgbTopDown = rgb;
    rgbTopDown.bmiHeader.biHeight = -480;
    cases.push_back({"RGB24 -480 does not equal 480", Vih(rgbTopDown, MEDIASUBTYPE_RGB24),
                     Vih(rgb, MEDIASUBTYPE_RGB24), false});

    auto withTime = [](REFERENCE_TIME t) {
        return Vih(Changed([t](VIDEOINFOHEADER& v) { v.AvgTimePerFrame = t; }));
    };
    cases.push_back({"frame time 0 equals 333333", withTime(0), withTime(333333), true});
    cases.push_back({"frame time 0 equals 333334", withTime(0), withTime(333334), true});
    cases.push_back({"frame time 0 does not equal 333335", withTime(0), withTime(333335), false});
    cases.push_back(
        {"frame times of opposite extremes", withTime(INT64_MIN), withTime(INT64_MAX), false});

    auto withSource = [](RECT r) {
        return Vih(Changed([r](VIDEOINFOHEADER& v) { v.rcSource = r; }));
    };
    cases.push_back({"empty rcSource equals the whole picture", withSource({0, 0, 0, 0}),
                     withSource({0, 0, 640, 480}), true});
    cases.push_back({"rcSource one column short", withSource({0, 0, 0, 0}),
                     withSource({0, 0, 639, 480}), false});
    cases.push_back({"rcSource right 0, bottom whole", withSource({0, 0, 0, 480}),
                     withSource({0, 0, 640, 0}), true});

    // 1920 x 1080 at 16:9: a VIDEOINFOHEADER2 and a VIDEOINFOHEADER with the same
    // header, times and rectangles; 1920 x 4 = 7680 differs from 1080 x 16 = 17280.
    VIDEOINFOHEADER hd = dshowutil_test::VideoInfo(1920, 1080, 16, dshowutil_test::kYuy2);
    VIDEOINFOHEADER2 hd169 =
        dshowutil_test::VideoInfo2(1920, 1080, 16, dshowutil_test::kYuy2, 16, 9);
    VIDEOINFOHEADER2 hd43 = dshowutil_test::VideoInfo2(1920, 1080, 16, dshowutil_test::kYuy2, 4, 3);
    cases.push_back({"VIDEOINFOHEADER2 16:9 equals VIDEOINFOHEADER 1920x1080",
                     dshowutil_test::Type(FORMAT_VideoInfo2, dshowutil_test::Of(hd169)), Vih(hd),
                     true});
    cases.push_back({"VIDEOINFOHEADER2 4:3 does not equal VIDEOINFOHEADER 1920x1080",
                     dshowutil_test::Type(FORMAT_VideoInfo2, dshowutil_test::Of(hd43)), Vih(hd),
                     false});
    cases.push_back({"video and non-video format types", Vih(hd),
                     dshowutil_test::Type(FORMAT_WaveFormatEx, dshowutil_test::Of(hd)), false});

    VIDEOINFOHEADER2 sd = dshowutil_test::VideoInfo2(720, 576, 16, dshowutil_test::kYuy2, 4, 3);
    cases.push_back({"VIDEOINFOHEADER2 112 and 150 bytes, first 112 equal",
                     dshowutil_test::Type(FORMAT_VideoInfo2, dshowutil_test::Of(sd)),
                     dshowutil_test::Type(FORMAT_VideoInfo2,
                                          dshowutil_test::Of(sd, dshowutil_test::Pattern(38, 1))),
                     true});
    cases.push_back(
        {"MPEG2VIDEOINFO of different lengths",
         dshowutil_test::Type(FORMAT_MPEG2Video,
                              dshowutil_test::Mpeg2(sd, 4, dshowutil_test::Pattern(4, 1))),
         dshowutil_test::Type(FORMAT_MPEG2Video,
                              dshowutil_test::Mpeg2(sd, 4, dshowutil_test::Pattern(8, 1))),
         false});

    // A grey-video header of biSize 84: the minimum for blocks of different lengths
    // is the left header's biSize.
    VIDEOINFOHEADER grey = dshowutil_test::VideoInfo(320, 240, 8, VGRY);
    grey.bmiHeader.biSize = 84;
    Bytes grey100 = dshowutil_test::Of(grey, dshowutil_test::Pattern(12, 1));
    cases.push_back(
        {"grey header biSize 84 meets the minimum at 84 bytes",
         dshowutil_test::Type(FORMAT_VideoInfo, Bytes(grey100.begin(), grey100.begin() + 84)),
         dshowutil_test::Type(FORMAT_VideoInfo, grey100), true});
    cases.push_back(
        {"grey header biSize 84, 83 bytes is below the minimum",
         dshowutil_test::Type(FORMAT_VideoInfo, Bytes(grey100.begin(), grey100.begin() + 83)),
         dshowutil_test::Type(FORMAT_VideoInfo, grey100), false});

    // Grey-video blocks proper: header bytes 40 to 83 take part.
    VIDEOINFOHEADER greyTail = dshowutil_test::VideoInfo(320, 240, 8, VGRY);
    greyTail.bmiHeader.biSize = 84;
    Bytes greyA = dshowutil_test::Of(greyTail, dshowutil_test::Pattern(56, 1));
    Bytes greyB = greyA;
    greyB[48 + 50] ^= 0xFF;  // header byte 50
    Bytes greyC = greyA;
    greyC[140] ^= 0xFF;      // behind the header
    greyC[48 + 20] ^= 0xFF;  // biSizeImage
    cases.push_back({"grey header byte 50 differs",
                     dshowutil_test::Type(FORMAT_VGRYVideoInfo, greyA),
                     dshowutil_test::Type(FORMAT_VGRYVideoInfo, greyB), false});
    cases.push_back({"grey blocks differ behind header bytes 84 only",
                     dshowutil_test::Type(FORMAT_VGRYVideoInfo, greyA),
                     dshowutil_test::Type(FORMAT_VGRYVideoInfo, greyC), true});

    CMediaType audio = base;
    audio.SetType(&MEDIATYPE_Audio);
    cases.push_back({"major types differ", base, audio, false});
    cases.push_back({"subtypes differ", base, Vih(Yuy2_640x480(), MEDIASUBTYPE_UYVY), false});
    return cases;
}

TEST(MediaTypeEqualTest, TolerantEquality) {
    for (const Case& c : Cases()) {
        EXPECT_EQ(c.equal, (c.left == c.right) != FALSE) << c.name;
        EXPECT_EQ(!c.equal, (c.left != c.right) != FALSE) << c.name;
    }
}

// Blocks of length 0 are equal whatever their pointers say.
TEST(MediaTypeEqualTest, EmptyBlocksEqualWhateverTheirPointers) {
    static BYTE somewhere[4];
    CMediaType a(&MEDIATYPE_Video);
    CMediaType b(&MEDIATYPE_Video);
    a.SetFormatType(&FORMAT_VideoInfo);
    b.SetFormatType(&FORMAT_VideoInfo);
    a.pbFormat = somewhere;  // length 0: never freed
    EXPECT_TRUE(a == b);
    a.pbFormat = nullptr;
}

// Nothing is read through a missing block, whatever cbFormat claims.
TEST(MediaTypeEqualTest, MissingBlockIsUnequal) {
    CMediaType full = dshowutil_test::Type(FORMAT_VideoInfo, dshowutil_test::Of(Yuy2_640x480()));
    struct NoBlock {
        const char* name;
        ULONG cbFormat;
    };
    const NoBlock kNoBlocks[] = {{"same length", 88}, {"other length", 100000}};
    for (const NoBlock& c : kNoBlocks) {
        CMediaType none(&MEDIATYPE_Video);
        none.SetSubtype(&MEDIASUBTYPE_YUY2);
        none.SetFormatType(&FORMAT_VideoInfo);
        none.cbFormat = c.cbFormat;
        EXPECT_FALSE(none == full) << c.name;
        EXPECT_FALSE(full == none) << c.name;
        EXPECT_FALSE(none == none) << c.name;
        none.cbFormat = 0;
    }
}

// A VIDEOINFOHEADER block with a grey header of biSize 84 ends before the header's
// bytes 40 to 83 do (48 + 84 > 88): the comparison answers unequal and reads nothing
// past either block.
TEST(MediaTypeEqualTest, GreyHeaderRunningPastTheBlockIsUnequal) {
    VIDEOINFOHEADER grey = dshowutil_test::VideoInfo(320, 240, 8, VGRY);
    grey.bmiHeader.biSize = 84;
    VIDEOINFOHEADER other = grey;
    other.bmiHeader.biSizeImage = 1;
    CMediaType a = dshowutil_test::Type(FORMAT_VideoInfo, dshowutil_test::Of(grey));
    CMediaType b = dshowutil_test::Type(FORMAT_VideoInfo, dshowutil_test::Of(other));
    EXPECT_FALSE(a == b);
}

TEST(MediaTypeEqualTest, SameRectAndSameFormatBlock) {
    BITMAPINFOHEADER h = dshowutil_test::Header(640, -480, 16, dshowutil_test::kYuy2);
    struct RectCase {
        const char* name;
        RECT a, b;
        bool same;
    };
    const RectCase kRects[] = {
        {"equal fields", {1, 2, 3, 4}, {1, 2, 3, 4}, true},
        {"empty and whole (abs height)", {0, 0, 0, 0}, {0, 0, 640, 480}, true},
        {"whole uses abs(biHeight), not -480", {0, 0, 0, 0}, {0, 0, 640, -480}, false},
        {"offset origin", {0, 0, 0, 0}, {1, 0, 640, 480}, false},
    };
    for (const RectCase& c : kRects) {
        EXPECT_EQ(c.same, SameRect(&c.a, &c.b, &h) != FALSE) << c.name;
    }
    const BYTE x[2] = {1, 2};
    const BYTE y[2] = {1, 3};
    struct BlockCase {
        const char* name;
        ULONG cbA;
        const BYTE* pbA;
        ULONG cbB;
        const BYTE* pbB;
        bool same;
    };
    const BlockCase kBlocks[] = {
        {"both empty, pointers differ", 0, x, 0, nullptr, true},
        {"lengths differ", 1, x, 2, x, false},
        {"one pointer missing", 2, x, 2, nullptr, false},
        {"bytes differ", 2, x, 2, y, false},
        {"bytes equal", 2, x, 2, x, true},
    };
    for (const BlockCase& c : kBlocks) {
        EXPECT_EQ(c.same, IsSameFormatBlock(c.cbA, c.pbA, c.cbB, c.pbB) != FALSE) << c.name;
    }
}

}  // namespace
