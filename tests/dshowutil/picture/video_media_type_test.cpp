#include <gtest/gtest.h>

#include "dshowutil/picture/color_space.h"
#include "dshowutil/picture/grey_palette.h"
#include "dshowutil/media/video_format.h"
#include "dshowutil/picture/video_media_type.h"
#include "../media/format_blocks.h"

namespace {

using dshowutil_test::Bytes;

CMediaType Create(const GUID& formattype, const GUID& subtype, int w, int h, REFERENCE_TIME t,
                  unsigned code, HRESULT* hr) {
    CMediaType mt;
    mt.SetFormatType(&formattype);
    *hr = CreateVideoMediaType(&mt, &subtype, w, h, t, code);
    return mt;
}

const RGBQUAD* Palette(const CMediaType& mt) {
    return GetPalettePtr(&mt);
}

TEST(VideoMediaTypeTest, ColourPaletteVideoInfo) {
    HRESULT hr;
    CMediaType mt = Create(FORMAT_VideoInfo, MEDIASUBTYPE_RGB8, 320, 240, 333333, 6, &hr);
    ASSERT_EQ(S_OK, hr);
    ASSERT_EQ(1112u, mt.cbFormat);  // 88 + 256 x 4
    const VIDEOINFOHEADER* v = reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat);
    // MulDiv(320 x 240, 80000000, 333333) = 6144000000000 / 333333 = 18432018.4
    EXPECT_EQ(18432018u, v->dwBitRate);
    EXPECT_EQ(0u, v->dwBitErrorRate);
    EXPECT_EQ(333333, v->AvgTimePerFrame);
    EXPECT_EQ(320, v->rcSource.right);
    EXPECT_EQ(240, v->rcTarget.bottom);
    EXPECT_EQ(40u, v->bmiHeader.biSize);
    EXPECT_EQ(320, v->bmiHeader.biWidth);
    EXPECT_EQ(240, v->bmiHeader.biHeight);
    EXPECT_EQ(1, v->bmiHeader.biPlanes);
    EXPECT_EQ(8, v->bmiHeader.biBitCount);
    EXPECT_EQ((DWORD)BI_RGB, v->bmiHeader.biCompression);
    EXPECT_EQ(76800u, v->bmiHeader.biSizeImage);
    EXPECT_EQ(256u, v->bmiHeader.biClrUsed);
    EXPECT_EQ(MEDIATYPE_Video, mt.majortype);
    EXPECT_EQ(MEDIASUBTYPE_RGB8, mt.subtype);
    EXPECT_TRUE(mt.bFixedSizeSamples);
    EXPECT_FALSE(mt.bTemporalCompression);
    EXPECT_EQ(76800u, mt.lSampleSize);
    // 3-3-2 cube: entry i = (red i / 32, green (i / 4) mod 8, blue i mod 4), levels
    // round(255 k / 7) = 0 36 73 109 146 182 219 255 and 85 k.
    const RGBQUAD* p = Palette(mt);
    struct Entry {
        int i;
        BYTE r, g, b;
    };
    const Entry kEntries[] = {{0, 0, 0, 0},        {1, 0, 0, 85},       {3, 0, 0, 255},
                              {4, 0, 36, 0},       {37, 36, 36, 85},    {0x5A, 73, 219, 170},
                              {0xA5, 182, 36, 85}, {255, 255, 255, 255}};
    for (const Entry& e : kEntries) {
        EXPECT_EQ(e.r, p[e.i].rgbRed) << e.i;
        EXPECT_EQ(e.g, p[e.i].rgbGreen) << e.i;
        EXPECT_EQ(e.b, p[e.i].rgbBlue) << e.i;
        EXPECT_EQ(0, p[e.i].rgbReserved) << e.i;
    }
    EXPECT_EQ(6, SubtypeToColorSpace(&mt));
}

TEST(VideoMediaTypeTest, PalettesOfEachKind) {
    struct Case {
        const char* name;
        unsigned code;
        GUID subtype;
        ULONG length;
        int greyCode;  // SubtypeToColorSpace of the result
    };
    const Case kCases[] = {
        {"8-bit grey", 5, MEDIASUBTYPE_RGB8, 88 + 1024, 5},
        {"4-bit grey", 7, MEDIASUBTYPE_RGB4, 88 + 64, 7},
        {"4-bit colour", 8, MEDIASUBTYPE_RGB4, 88 + 64, 8},
        {"1-bit grey", 9, MEDIASUBTYPE_RGB1, 88 + 8, 9},
        {"1-bit colour is black and white too", 10, MEDIASUBTYPE_RGB1, 88 + 8, 9},
    };
    for (const Case& c : kCases) {
        HRESULT hr;
        CMediaType mt = Create(FORMAT_VideoInfo, c.subtype, 64, 64, 400000, c.code, &hr);
        ASSERT_EQ(S_OK, hr) << c.name;
        EXPECT_EQ(c.length, mt.cbFormat) << c.name;
        EXPECT_EQ(c.greyCode, SubtypeToColorSpace(&mt)) << c.name;
    }
    HRESULT hr;
    CMediaType grey4 = Create(FORMAT_VideoInfo, MEDIASUBTYPE_RGB4, 8, 8, 400000, 7, &hr);
    EXPECT_EQ(17 * 5, Palette(grey4)[5].rgbRed);
    EXPECT_EQ(16u, GetBitmapInfoHeader(&grey4)->biClrUsed);
    CMediaType colour4 = Create(FORMAT_VideoInfo, MEDIASUBTYPE_RGB4, 8, 8, 400000, 8, &hr);
    const RGBQUAD* w = Palette(colour4);
    // Entry 8 is light grey (192,192,192), entry 9 red, entry 14 cyan.
    EXPECT_EQ(192, w[8].rgbRed);
    EXPECT_EQ(192, w[8].rgbBlue);
    EXPECT_EQ(255, w[9].rgbRed);
    EXPECT_EQ(0, w[9].rgbBlue);
    EXPECT_EQ(0, w[14].rgbRed);
    EXPECT_EQ(255, w[14].rgbGreen);
    EXPECT_EQ(255, w[14].rgbBlue);
    CMediaType mono = Create(FORMAT_VideoInfo, MEDIASUBTYPE_RGB1, 8, 8, 400000, 10, &hr);
    EXPECT_EQ(0, Palette(mono)[0].rgbGreen);
    EXPECT_EQ(255, Palette(mono)[1].rgbGreen);
}

TEST(VideoMediaTypeTest, MasksAndVideoInfo2) {
    HRESULT hr;
    CMediaType mt = Create(FORMAT_VideoInfo2, MEDIASUBTYPE_RGB565, 640, 480, 400000, 4, &hr);
    ASSERT_EQ(S_OK, hr);
    ASSERT_EQ(124u, mt.cbFormat);  // 112 + 12
    const VIDEOINFOHEADER2* v = reinterpret_cast<const VIDEOINFOHEADER2*>(mt.pbFormat);
    EXPECT_EQ(640u, v->dwPictAspectRatioX);
    EXPECT_EQ(480u, v->dwPictAspectRatioY);
    EXPECT_EQ(0u, v->dwInterlaceFlags);
    EXPECT_EQ((DWORD)BI_BITFIELDS, v->bmiHeader.biCompression);
    EXPECT_EQ(0u, v->bmiHeader.biClrUsed);
    // 640 x 480 x 2 bytes every 400000 units: 614400 x 8 x 25 bits per second.
    EXPECT_EQ(122880000u, v->dwBitRate);
    DWORD masks[3];
    std::memcpy(masks, mt.pbFormat + 112, 12);
    EXPECT_EQ(0xF800u, masks[0]);
    EXPECT_EQ(0x07E0u, masks[1]);
    EXPECT_EQ(0x001Fu, masks[2]);
    CMediaType rgb555 = Create(FORMAT_VideoInfo, MEDIASUBTYPE_RGB555, 16, 16, 400000, 3, &hr);
    std::memcpy(masks, rgb555.pbFormat + 88, 12);
    EXPECT_EQ(0x7C00u, masks[0]);
    EXPECT_EQ(0x03E0u, masks[1]);
    EXPECT_EQ(0x001Fu, masks[2]);
    // YUY2: no trailing data, and the width aligned down to 2.
    CMediaType yuy2 = Create(FORMAT_VideoInfo, MEDIASUBTYPE_YUY2, 641, 480, 400000, 13, &hr);
    EXPECT_EQ(88u, yuy2.cbFormat);
    EXPECT_EQ(640, GetBitmapInfoHeader(&yuy2)->biWidth);
    EXPECT_EQ((DWORD)dshowutil_test::kYuy2, GetBitmapInfoHeader(&yuy2)->biCompression);
}

TEST(VideoMediaTypeTest, BitRates) {
    struct Case {
        const char* name;
        REFERENCE_TIME frameTime;
        DWORD rate;
    };
    // 76800 bytes a frame.
    const Case kCases[] = {
        {"frame time 0", 0, 0},
        {"negative frame time", -333333, 0},
        {"frame time above 32 bits", 0x100000000LL + 400000, 1430},  // 6.144e12 / 4295367296
        {"one unit a frame saturates", 1, 0xFFFFFFFFu},
    };
    for (const Case& c : kCases) {
        HRESULT hr;
        CMediaType mt = Create(FORMAT_VideoInfo, MEDIASUBTYPE_RGB8, 320, 240, c.frameTime, 6, &hr);
        ASSERT_EQ(S_OK, hr) << c.name;
        EXPECT_EQ(c.rate, reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat)->dwBitRate)
            << c.name;
    }
}

// A negative height is a top-down RGB picture: its header keeps the sign, its
// rectangles, aspect and image size come from the size.
TEST(VideoMediaTypeTest, TopDownRgb) {
    for (const GUID& formattype : {FORMAT_VideoInfo, FORMAT_VideoInfo2}) {
        HRESULT hr;
        CMediaType mt = Create(formattype, MEDIASUBTYPE_RGB32, 640, -480, 400000, 0, &hr);
        ASSERT_EQ(S_OK, hr);
        const VIDEOINFOHEADER* v = reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat);
        for (const RECT& r : {v->rcSource, v->rcTarget}) {
            EXPECT_EQ(0, r.left);
            EXPECT_EQ(0, r.top);
            EXPECT_EQ(640, r.right);
            EXPECT_EQ(480, r.bottom);
        }
        const BITMAPINFOHEADER* h = GetBitmapInfoHeader(&mt);
        EXPECT_EQ(640, h->biWidth);
        EXPECT_EQ(-480, h->biHeight);
        EXPECT_EQ(640u * 480 * 4, h->biSizeImage);
        EXPECT_EQ(640u * 480 * 4, mt.lSampleSize);
        if (formattype == FORMAT_VideoInfo2) {
            const VIDEOINFOHEADER2* v2 = reinterpret_cast<const VIDEOINFOHEADER2*>(mt.pbFormat);
            EXPECT_EQ(640u, v2->dwPictAspectRatioX);
            EXPECT_EQ(480u, v2->dwPictAspectRatioY);
        }
    }
}

TEST(VideoMediaTypeTest, RefusalsLeaveTheTypeAsItWas) {
    struct Case {
        const char* name;
        GUID formattype;
        int width, height;
        unsigned code;
        HRESULT hr;
    };
    const Case kCases[] = {
        {"another format type", FORMAT_MPEG2Video, 64, 64, 13, VFW_E_TYPE_NOT_ACCEPTED},
        {"I420 one line high", FORMAT_VideoInfo, 64, 1, 23, E_INVALIDARG},
        {"unknown code", FORMAT_VideoInfo, 64, 64, 29, E_INVALIDARG},
        {"RGB32 46341 x 46341 overflows 32 bits", FORMAT_VideoInfo, 46341, 46341, 0, E_INVALIDARG},
        // Rounded up, the strides would be 0: a type of biWidth -1 and no image.
        {"RGB32 width -1", FORMAT_VideoInfo, -1, 64, 0, E_INVALIDARG},
        {"RGB24 width -2", FORMAT_VideoInfo2, -2, 64, 2, E_INVALIDARG},
        {"YUY2 height -64: YUV has no top-down form", FORMAT_VideoInfo, 64, -64, 13, E_INVALIDARG},
        {"NV12 height -64", FORMAT_VideoInfo2, 64, -64, 26, E_INVALIDARG},
    };
    for (const Case& c : kCases) {
        CMediaType mt(&MEDIATYPE_Audio);
        mt.SetFormatType(&c.formattype);
        const BYTE old[4] = {1, 2, 3, 4};
        mt.SetFormat(old, 4);
        EXPECT_EQ(c.hr,
                  CreateVideoMediaType(&mt, &MEDIASUBTYPE_YUY2, c.width, c.height, 400000, c.code))
            << c.name;
        EXPECT_EQ(MEDIATYPE_Audio, mt.majortype) << c.name;
        EXPECT_EQ((Bytes{1, 2, 3, 4}), dshowutil_test::BlockOf(mt)) << c.name;
    }
    CMediaType mt;
    EXPECT_EQ(E_POINTER, CreateVideoMediaType(&mt, nullptr, 64, 64, 400000, 13));
    EXPECT_EQ(E_POINTER, CreateVideoMediaType(nullptr, &MEDIASUBTYPE_YUY2, 64, 64, 400000, 13));
}

}  // namespace
