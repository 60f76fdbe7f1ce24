#include <gtest/gtest.h>

#include "baseclasses/task_mem.h"
#include "dshowutil/picture/picture_aspect.h"
#include "dshowutil/media/video_info2_convert.h"
#include "format_blocks.h"

namespace {

using dshowutil_test::Bytes;

// The VIDEOINFOHEADER2 that a VIDEOINFOHEADER becomes: its five leading fields, zero
// flags, the picture's own proportions as aspect, its header.
VIDEOINFOHEADER2 AsVideoInfo2(const VIDEOINFOHEADER& v, DWORD clrUsed = 0) {
    VIDEOINFOHEADER2 v2;
    std::memset(&v2, 0, sizeof(v2));
    v2.rcSource = v.rcSource;
    v2.rcTarget = v.rcTarget;
    v2.dwBitRate = v.dwBitRate;
    v2.dwBitErrorRate = v.dwBitErrorRate;
    v2.AvgTimePerFrame = v.AvgTimePerFrame;
    v2.dwPictAspectRatioX = (DWORD)v.bmiHeader.biWidth;
    v2.dwPictAspectRatioY =
        (DWORD)(v.bmiHeader.biHeight < 0 ? -v.bmiHeader.biHeight : v.bmiHeader.biHeight);
    v2.bmiHeader = v.bmiHeader;
    if (clrUsed != 0) {
        v2.bmiHeader.biClrUsed = clrUsed;
    }
    return v2;
}

VIDEOINFOHEADER Picture(LONG w, LONG h, WORD bitCount, DWORD compression, DWORD biSize = 40) {
    VIDEOINFOHEADER v = dshowutil_test::VideoInfo(w, h, bitCount, compression);
    v.rcSource = RECT{0, 0, w, h < 0 ? -h : h};
    v.dwBitErrorRate = 9;
    v.bmiHeader.biSize = biSize;
    return v;
}

struct Case {
    const char* name;
    GUID formattype;
    Bytes block;
    HRESULT hr;
    GUID resultFormat;
    Bytes result;
};

std::vector<Case> Cases() {
    std::vector<Case> cases;
    VIDEOINFOHEADER yuy2 = Picture(640, 480, 16, dshowutil_test::kYuy2);
    cases.push_back({"VIDEOINFOHEADER grows by 24 bytes", FORMAT_VideoInfo,
                     dshowutil_test::Of(yuy2), S_OK, FORMAT_VideoInfo2,
                     dshowutil_test::Of(AsVideoInfo2(yuy2))});
    VIDEOINFOHEADER topDown = Picture(640, -480, 16, dshowutil_test::kYuy2);
    cases.push_back({"aspect from abs(biHeight)", FORMAT_VideoInfo, dshowutil_test::Of(topDown),
                     S_OK, FORMAT_VideoInfo2, dshowutil_test::Of(AsVideoInfo2(topDown))});
    VIDEOINFOHEADER rgb8 = Picture(64, 64, 8, BI_RGB);
    Bytes palette256 = dshowutil_test::Pattern(1024, 1);
    cases.push_back({"8-bit RGB with its palette (2^8 entries)", FORMAT_VideoInfo,
                     dshowutil_test::Of(rgb8, palette256), S_OK, FORMAT_VideoInfo2,
                     dshowutil_test::Of(AsVideoInfo2(rgb8, 256), palette256)});
    VIDEOINFOHEADER rgb4 = Picture(64, 64, 4, BI_RGB);
    Bytes palette16 = dshowutil_test::Pattern(64, 1);
    cases.push_back({"4-bit RGB with its palette (2^4 entries)", FORMAT_VideoInfo,
                     dshowutil_test::Of(rgb4, palette16), S_OK, FORMAT_VideoInfo2,
                     dshowutil_test::Of(AsVideoInfo2(rgb4, 16), palette16)});
    Bytes shortPalette = dshowutil_test::Of(rgb8, dshowutil_test::Pattern(1020, 1));
    cases.push_back({"palette one entry short", FORMAT_VideoInfo, shortPalette,
                     VFW_E_INVALID_MEDIA_TYPE, FORMAT_VideoInfo, shortPalette});
    VIDEOINFOHEADER ext = Picture(640, 480, 0, dshowutil_test::kHevc, 50);
    Bytes extension = dshowutil_test::Pattern(10, 0x20);
    cases.push_back({"header extension moves to byte 112", FORMAT_VideoInfo,
                     dshowutil_test::Of(ext, extension), S_OK, FORMAT_VideoInfo2,
                     dshowutil_test::Of(AsVideoInfo2(ext), extension)});
    Bytes extPast = dshowutil_test::Of(Picture(640, 480, 0, dshowutil_test::kHevc, 51), extension);
    cases.push_back({"header extension one byte past the block", FORMAT_VideoInfo, extPast,
                     VFW_E_INVALID_MEDIA_TYPE, FORMAT_VideoInfo, extPast});
    Bytes shortHeader = dshowutil_test::Of(Picture(640, 480, 16, dshowutil_test::kYuy2, 20));
    cases.push_back({"biSize under 40", FORMAT_VideoInfo, shortHeader, VFW_E_INVALID_MEDIA_TYPE,
                     FORMAT_VideoInfo, shortHeader});
    // biBitCount 8 but compressed: the 20 bytes behind the header are not a palette;
    // they move with the rest.
    VIDEOINFOHEADER compressed8 = Picture(640, 480, 8, dshowutil_test::kHevc);
    Bytes data = dshowutil_test::Pattern(20, 0x60);
    cases.push_back({"compressed 8-bit picture has no palette", FORMAT_VideoInfo,
                     dshowutil_test::Of(compressed8, data), S_OK, FORMAT_VideoInfo2,
                     dshowutil_test::Of(AsVideoInfo2(compressed8), data)});

    // Grey video: 32 bytes shorter, or as long as the header extension needs.
    VIDEOINFOHEADER grey40 = Picture(320, 240, 8, VGRY);
    Bytes grey40Block = dshowutil_test::Of(grey40, dshowutil_test::Pattern(56, 1));
    cases.push_back({"grey video of 144 bytes becomes 112", FORMAT_VGRYVideoInfo, grey40Block, S_OK,
                     FORMAT_VideoInfo2, dshowutil_test::Of(AsVideoInfo2(grey40))});
    VIDEOINFOHEADER grey84 = Picture(320, 240, 8, VGRY, 84);
    Bytes grey84Block = dshowutil_test::Of(grey84, dshowutil_test::Pattern(56, 1));
    // 72 + 84 = 156 bytes: the header's 44-byte extension from old byte 88 at 112.
    cases.push_back({"grey header of 84 bytes needs 156", FORMAT_VGRYVideoInfo, grey84Block, S_OK,
                     FORMAT_VideoInfo2,
                     dshowutil_test::Of(AsVideoInfo2(grey84), Bytes(grey84Block.begin() + 88,
                                                                    grey84Block.begin() + 132))});
    Bytes greyShort(grey40Block.begin(), grey40Block.begin() + 143);
    cases.push_back({"grey video of 143 bytes", FORMAT_VGRYVideoInfo, greyShort,
                     VFW_E_INVALID_MEDIA_TYPE, FORMAT_VGRYVideoInfo, greyShort});

    Bytes vih2 =
        dshowutil_test::Of(dshowutil_test::VideoInfo2(640, 480, 16, dshowutil_test::kYuy2, 4, 3));
    cases.push_back(
        {"VIDEOINFOHEADER2 stays", FORMAT_VideoInfo2, vih2, S_OK, FORMAT_VideoInfo2, vih2});
    Bytes shortVih = dshowutil_test::Prefix(yuy2, 87);
    cases.push_back({"VIDEOINFOHEADER of 87 bytes", FORMAT_VideoInfo, shortVih,
                     VFW_E_INVALID_MEDIA_TYPE, FORMAT_VideoInfo, shortVih});
    Bytes wave = dshowutil_test::Pattern(18, 1);
    cases.push_back({"not a video format", FORMAT_WaveFormatEx, wave, VFW_E_INVALID_MEDIA_TYPE,
                     FORMAT_WaveFormatEx, wave});
    return cases;
}

TEST(ConvertToVideoInfo2Test, InPlace) {
    for (const Case& c : Cases()) {
        CMediaType mt = dshowutil_test::Type(c.formattype, c.block);
        EXPECT_EQ(c.hr, ConvertToVideoInfo2(&mt)) << c.name;
        EXPECT_TRUE(mt.formattype == c.resultFormat) << c.name;
        EXPECT_EQ(c.result, dshowutil_test::BlockOf(mt)) << c.name;
    }
}

TEST(ConvertToVideoInfo2Test, OutOfMemory) {
    // Growing: the type keeps its old format.
    Bytes yuy2 = dshowutil_test::Of(Picture(640, 480, 16, dshowutil_test::kYuy2));
    CMediaType grow = dshowutil_test::Type(FORMAT_VideoInfo, yuy2);
    VtTaskMemFailAfter(0, 1);
    HRESULT hr = ConvertToVideoInfo2(&grow);
    VtTaskMemFailNone();
    EXPECT_EQ(E_OUTOFMEMORY, hr);
    EXPECT_TRUE(grow.formattype == FORMAT_VideoInfo);
    EXPECT_EQ(yuy2, dshowutil_test::BlockOf(grow));

    // Shrinking grey video: the old 144-byte block takes the result; behind its 112
    // bytes stand old bytes 88 to 119 (the tail moved by 24).
    VIDEOINFOHEADER grey = Picture(320, 240, 8, VGRY);
    Bytes block = dshowutil_test::Of(grey, dshowutil_test::Pattern(56, 1));
    CMediaType shrink = dshowutil_test::Type(FORMAT_VGRYVideoInfo, block);
    VtTaskMemFailAfter(0, 1);
    hr = ConvertToVideoInfo2(&shrink);
    VtTaskMemFailNone();
    EXPECT_EQ(S_OK, hr);
    EXPECT_TRUE(shrink.formattype == FORMAT_VideoInfo2);
    EXPECT_EQ(
        dshowutil_test::Of(AsVideoInfo2(grey), Bytes(block.begin() + 88, block.begin() + 120)),
        dshowutil_test::BlockOf(shrink));
}

TEST(SetPictureAspectRatioTest, Cases) {
    VIDEOINFOHEADER vga = Picture(640, 480, 16, dshowutil_test::kYuy2);
    VIDEOINFOHEADER2 vga169 = AsVideoInfo2(vga);
    vga169.dwPictAspectRatioX = 16;
    vga169.dwPictAspectRatioY = 9;
    VIDEOINFOHEADER2 v2 = dshowutil_test::VideoInfo2(720, 576, 16, dshowutil_test::kYuy2, 4, 3);
    VIDEOINFOHEADER2 v2At169 = v2;
    v2At169.dwPictAspectRatioX = 16;
    v2At169.dwPictAspectRatioY = 9;
    Bytes mpeg1 = dshowutil_test::Of(vga, dshowutil_test::Pattern(16, 1));
    Bytes short2 = dshowutil_test::Prefix(v2, 60);
    Bytes wave = dshowutil_test::Pattern(18, 1);
    struct AspectCase {
        const char* name;
        GUID formattype;
        Bytes block;
        int x, y;
        HRESULT hr;
        GUID resultFormat;
        Bytes result;
    };
    const AspectCase kCases[] = {
        // 4 x 480 = 1920 = 3 x 640
        {"640x480 already 4:3", FORMAT_VideoInfo, dshowutil_test::Of(vga), 4, 3, S_OK,
         FORMAT_VideoInfo, dshowutil_test::Of(vga)},
        {"640x480 to 16:9 becomes VIDEOINFOHEADER2", FORMAT_VideoInfo, dshowutil_test::Of(vga), 16,
         9, S_OK, FORMAT_VideoInfo2, dshowutil_test::Of(vga169)},
        {"VIDEOINFOHEADER2 takes the values", FORMAT_VideoInfo2, dshowutil_test::Of(v2), 16, 9,
         S_OK, FORMAT_VideoInfo2, dshowutil_test::Of(v2At169)},
        {"VIDEOINFOHEADER2 of 60 bytes", FORMAT_VideoInfo2, short2, 16, 9, VFW_E_INVALIDMEDIATYPE,
         FORMAT_VideoInfo2, short2},
        {"MPEG1VIDEOINFO cannot convert", FORMAT_MPEGVideo, mpeg1, 16, 9, VFW_E_INVALID_MEDIA_TYPE,
         FORMAT_MPEGVideo, mpeg1},
        {"not a video format", FORMAT_WaveFormatEx, wave, 16, 9, VFW_E_INVALIDMEDIATYPE,
         FORMAT_WaveFormatEx, wave},
    };
    for (const AspectCase& c : kCases) {
        CMediaType mt = dshowutil_test::Type(c.formattype, c.block);
        EXPECT_EQ(c.hr, SetPictureAspectRatio(&mt, c.x, c.y)) << c.name;
        EXPECT_TRUE(mt.formattype == c.resultFormat) << c.name;
        EXPECT_EQ(c.result, dshowutil_test::BlockOf(mt)) << c.name;
    }
    CMediaType none(&MEDIATYPE_Video);
    none.SetFormatType(&FORMAT_VideoInfo2);
    none.cbFormat = 112;
    EXPECT_EQ(E_POINTER, SetPictureAspectRatio(&none, 16, 9));
    none.cbFormat = 0;
}

}  // namespace
