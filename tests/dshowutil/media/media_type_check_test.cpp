#include <gtest/gtest.h>

#include <string>

#include "dshowutil/picture/frame_time.h"
#include "dshowutil/media/media_type_check.h"
#include "dshowutil/system/number_placeholder.h"
#include "dshowutil/system/os_version.h"
#include "format_blocks.h"

namespace {

using dshowutil_test::Bytes;

Bytes Masks(DWORD r, DWORD g, DWORD b) {
    const DWORD m[3] = {r, g, b};
    Bytes out(12);
    std::memcpy(out.data(), m, 12);
    return out;
}

Bytes Palette(bool grey) {
    Bytes p;
    for (int i = 0; i < 256; ++i) {
        BYTE v = (BYTE)i;
        p.insert(p.end(), {v, grey ? v : (BYTE)(255 - v), v, 0});
    }
    return p;
}

CMediaType Video(const GUID& subtype, LONG w, LONG h, WORD bits, DWORD compression,
                 const Bytes& tail = {}, const GUID& formattype = FORMAT_VideoInfo) {
    if (formattype == FORMAT_VideoInfo2) {
        return dshowutil_test::Type(
            formattype,
            dshowutil_test::Of(dshowutil_test::VideoInfo2(w, h, bits, compression, 4, 3), tail),
            subtype);
    }
    return dshowutil_test::Type(
        formattype, dshowutil_test::Of(dshowutil_test::VideoInfo(w, h, bits, compression), tail),
        subtype);
}

TEST(MediaTypeCheckTest, Video) {
    const HRESULT ok = S_OK;
    const HRESULT no = VFW_E_TYPE_NOT_ACCEPTED;
    VIDEOINFOHEADER shortHeader = dshowutil_test::VideoInfo(64, 64, 32, BI_BITFIELDS);
    shortHeader.bmiHeader.biSize = 36;
    VIDEOINFOHEADER masksPast = dshowutil_test::VideoInfo(64, 64, 32, BI_BITFIELDS);
    masksPast.bmiHeader.biSize = 0xFFFFFFF8;
    const Bytes masks = Masks(0xFF0000, 0xFF00, 0xFF);
    struct Case {
        const char* name;
        CMediaType mt;
        DWORD mask;
        int mode;
        HRESULT hr;
    };
    Case cases[] = {
        {"VIDEOINFOHEADER2 YUY2 under mode 0",
         Video(MEDIASUBTYPE_YUY2, 640, 480, 16, dshowutil_test::kYuy2, {}, FORMAT_VideoInfo2), 0x40,
         0, no},
        {"VIDEOINFOHEADER2 YUY2 under mode 1",
         Video(MEDIASUBTYPE_YUY2, 640, 480, 16, dshowutil_test::kYuy2, {}, FORMAT_VideoInfo2), 0x40,
         1, ok},
        {"VIDEOINFOHEADER2 YUY2 under mode 2",
         Video(MEDIASUBTYPE_YUY2, 640, 480, 16, dshowutil_test::kYuy2, {}, FORMAT_VideoInfo2), 0x40,
         2, ok},
        {"VIDEOINFOHEADER YUY2 under mode 1",
         Video(MEDIASUBTYPE_YUY2, 640, 480, 16, dshowutil_test::kYuy2), 0x40, 1, no},
        {"YUY2 of odd width", Video(MEDIASUBTYPE_YUY2, 641, 480, 16, dshowutil_test::kYuy2), 0x40,
         0, no},
        {"YUY2 without its bit", Video(MEDIASUBTYPE_YUY2, 640, 480, 16, dshowutil_test::kYuy2),
         0x80, 0, no},
        {"mask without a video bit", Video(MEDIASUBTYPE_YUY2, 640, 480, 16, dshowutil_test::kYuy2),
         0x30000, 0, no},
        {"RGB32 BI_RGB", Video(MEDIASUBTYPE_RGB32, 64, 64, 32, BI_RGB), 0x20, 0, ok},
        {"ARGB32 with the standard masks",
         Video(MEDIASUBTYPE_ARGB32, 64, 64, 32, BI_BITFIELDS, Masks(0xFF0000, 0xFF00, 0xFF)), 0x20,
         0, ok},
        {"RGB32 with red and blue swapped",
         Video(MEDIASUBTYPE_RGB32, 64, 64, 32, BI_BITFIELDS, Masks(0xFF, 0xFF00, 0xFF0000)), 0x20,
         0, no},
        {"RGB32 BI_BITFIELDS whose masks' last byte lies past the block",
         Video(MEDIASUBTYPE_RGB32, 64, 64, 32, BI_BITFIELDS,
               Bytes(masks.begin(), masks.begin() + 11)),
         0x20, 0, no},
        {"RGB32 BI_BITFIELDS with a 36-byte header",
         dshowutil_test::Type(FORMAT_VideoInfo,
                              dshowutil_test::Of(shortHeader, Masks(0xFF0000, 0xFF00, 0xFF)),
                              MEDIASUBTYPE_RGB32),
         0x20, 0, no},
        {"RGB32 BI_BITFIELDS with biSize past the block",
         dshowutil_test::Type(FORMAT_VideoInfo,
                              dshowutil_test::Of(masksPast, Masks(0xFF0000, 0xFF00, 0xFF)),
                              MEDIASUBTYPE_RGB32),
         0x20, 0, no},
        {"RGB24", Video(MEDIASUBTYPE_RGB24, 64, 64, 24, BI_RGB), 0x10, 0, ok},
        {"RGB24 of 32 bits", Video(MEDIASUBTYPE_RGB24, 64, 64, 32, BI_RGB), 0x10, 0, no},
        {"RGB8 colour palette under 0x03",
         Video(MEDIASUBTYPE_RGB8, 64, 64, 8, BI_RGB, Palette(false)), 0x03, 0, ok},
        {"RGB8 colour palette under 0x01",
         Video(MEDIASUBTYPE_RGB8, 64, 64, 8, BI_RGB, Palette(false)), 0x01, 0, no},
        {"RGB8 grey palette under 0x01", Video(MEDIASUBTYPE_RGB8, 64, 64, 8, BI_RGB, Palette(true)),
         0x01, 0, ok},
        {"RGB565", Video(MEDIASUBTYPE_RGB565, 64, 64, 16, BI_BITFIELDS, Masks(0xF800, 0x7E0, 0x1F)),
         0x08, 0, ok},
        {"RGB565 as BI_RGB", Video(MEDIASUBTYPE_RGB565, 64, 64, 16, BI_RGB), 0x08, 0, no},
        {"RGB555 BI_RGB", Video(MEDIASUBTYPE_RGB555, 64, 64, 16, BI_RGB), 0x04, 0, ok},
        {"ARGB1555 with the 555 masks",
         Video(MEDIASUBTYPE_ARGB1555, 64, 64, 16, BI_BITFIELDS, Masks(0x7C00, 0x3E0, 0x1F)), 0x04,
         0, ok},
        {"RGB555 with the 565 masks",
         Video(MEDIASUBTYPE_RGB555, 64, 64, 16, BI_BITFIELDS, Masks(0xF800, 0x7E0, 0x1F)), 0x04, 0,
         no},
        {"UYVY", Video(MEDIASUBTYPE_UYVY, 64, 64, 16, VtFourcc('U', 'Y', 'V', 'Y')), 0x80, 0, ok},
        {"YUYV", Video(MEDIASUBTYPE_YUYV, 64, 64, 16, VtFourcc('Y', 'U', 'Y', 'V')), 0x800, 0, ok},
        {"YV12 of odd height", Video(MEDIASUBTYPE_YV12, 64, 63, 12, VtFourcc('Y', 'V', '1', '2')),
         0x100, 0, no},
        {"YV12", Video(MEDIASUBTYPE_YV12, 64, 64, 12, VtFourcc('Y', 'V', '1', '2')), 0x100, 0, ok},
        {"IYU2", Video(MEDIASUBTYPE_IYU2, 64, 64, 24, VtFourcc('I', 'Y', 'U', '2')), 0x1000, 0, ok},
        {"12-bit grey video under 0x200", Video(VtFourccGuid(VGRY), 64, 64, 12, VGRY), 0x200, 0,
         ok},
        {"12-bit grey video under 0x400", Video(VtFourccGuid(VGRY), 64, 64, 12, VGRY), 0x400, 0,
         no},
        {"16-bit grey video under 0x600", Video(VtFourccGuid(VGRY), 64, 64, 16, VGRY), 0x600, 0,
         ok},
        {"8-bit grey video", Video(VtFourccGuid(VGRY), 64, 64, 8, VGRY), 0x600, 0, no},
        {"H.265", Video(VtFourccGuid(dshowutil_test::kHevc), 64, 64, 24, dshowutil_test::kHevc),
         0x1FFF, 2, no},
        {"audio major type",
         dshowutil_test::Type(
             FORMAT_VideoInfo,
             dshowutil_test::Of(dshowutil_test::VideoInfo(640, 480, 16, dshowutil_test::kYuy2)),
             MEDIASUBTYPE_YUY2, MEDIATYPE_Audio),
         0x40, 0, no},
        {"VIDEOINFOHEADER of 87 bytes",
         dshowutil_test::Type(
             FORMAT_VideoInfo,
             dshowutil_test::Prefix(dshowutil_test::VideoInfo(64, 64, 16, dshowutil_test::kYuy2),
                                    87)),
         0x40, 0, VFW_E_INVALID_MEDIA_TYPE},
        {"MPEG2VIDEOINFO is refused by format",
         dshowutil_test::Type(
             FORMAT_MPEG2Video,
             dshowutil_test::Mpeg2(
                 dshowutil_test::VideoInfo2(64, 64, 16, dshowutil_test::kYuy2, 1, 1), 0, {})),
         0x40, 2, no},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.hr, CheckVideoMediaType(&c.mt, c.mask, c.mode)) << c.name;
    }
}

TEST(MediaTypeCheckTest, Audio) {
    Bytes pcm(18, 0);
    pcm[0] = 1;  // wFormatTag WAVE_FORMAT_PCM
    Bytes float32(18, 0);
    float32[0] = 3;
    struct Case {
        const char* name;
        CMediaType mt;
        DWORD mask;
        HRESULT hr;
    };
    Case cases[] = {
        {"PCM 18 bytes under 0x20000",
         dshowutil_test::Type(FORMAT_WaveFormatEx, pcm, MEDIASUBTYPE_PCM, MEDIATYPE_Audio), 0x20000,
         S_OK},
        {"WAVE subtype",
         dshowutil_test::Type(FORMAT_WaveFormatEx, pcm, MEDIASUBTYPE_WAVE, MEDIATYPE_Audio),
         0x20000, S_OK},
        {"16-byte block under any mask",
         dshowutil_test::Type(FORMAT_WaveFormatEx, Bytes(pcm.begin(), pcm.begin() + 16),
                              MEDIASUBTYPE_PCM, MEDIATYPE_Audio),
         0x31FFF, VFW_E_TYPE_NOT_ACCEPTED},
        {"float tag under 0x20000",
         dshowutil_test::Type(FORMAT_WaveFormatEx, float32, MEDIASUBTYPE_PCM, MEDIATYPE_Audio),
         0x20000, VFW_E_TYPE_NOT_ACCEPTED},
        {"float tag under 0x10000",
         dshowutil_test::Type(FORMAT_WaveFormatEx, float32, MEDIASUBTYPE_PCM, MEDIATYPE_Audio),
         0x10000, S_OK},
        {"video major type", dshowutil_test::Type(FORMAT_WaveFormatEx, pcm, MEDIASUBTYPE_PCM),
         0x30000, VFW_E_TYPE_NOT_ACCEPTED},
        {"no audio bit",
         dshowutil_test::Type(FORMAT_WaveFormatEx, pcm, MEDIASUBTYPE_PCM, MEDIATYPE_Audio), 0x1FFF,
         VFW_E_TYPE_NOT_ACCEPTED},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.hr, CheckAudioMediaType(&c.mt, c.mask)) << c.name;
    }
}

TEST(MediaTypeCheckTest, Normalize2997AndFlip) {
    struct Case {
        REFERENCE_TIME before;
        BOOL changed;
        REFERENCE_TIME after;
    };
    const Case kCases[] = {
        {333667, TRUE, 333666}, {333666, FALSE, 333666}, {333333, FALSE, 333333}};
    for (const Case& c : kCases) {
        VIDEOINFOHEADER v = dshowutil_test::VideoInfo(16, 16, 16, dshowutil_test::kYuy2);
        v.AvgTimePerFrame = c.before;
        CMediaType mt = dshowutil_test::Type(FORMAT_VideoInfo, dshowutil_test::Of(v));
        EXPECT_EQ(c.changed, Normalize2997FrameTime(&mt)) << c.before;
        EXPECT_EQ(c.after, GetAvgTimePerFrame(&mt)) << c.before;
    }
    CMediaType audio = dshowutil_test::Type(FORMAT_WaveFormatEx, Bytes(64, 0xFF));
    EXPECT_FALSE(Normalize2997FrameTime(&audio));
    CMediaType shortBlock = dshowutil_test::Type(
        FORMAT_VideoInfo,
        dshowutil_test::Prefix(dshowutil_test::VideoInfo(16, 16, 16, dshowutil_test::kYuy2), 47));
    EXPECT_FALSE(Normalize2997FrameTime(&shortBlock));

    const Bytes src = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    Bytes dst(9, 0);
    FlipRows(dst.data(), src.data(), 3, 3);
    EXPECT_EQ((Bytes{7, 8, 9, 4, 5, 6, 1, 2, 3}), dst);
    Bytes untouched(9, 0);
    FlipRows(untouched.data(), src.data(), 3, 0);
    FlipRows(untouched.data(), src.data(), 3, -2);
    EXPECT_EQ(Bytes(9, 0), untouched);
}

TEST(MediaTypeCheckTest, ReplaceNumberPlaceholder) {
    struct Case {
        const char* name;
        const char* text;
        int size;
        int result;
        const char* out;
    };
    const Case kCases[] = {
        {"placeholder at the end", "Copyright %d", 64, 0, "Copyright 2021"},
        {"placeholder inside", "(c) %d Vorn", 64, 0, "(c) 2021 Vorn"},
        {"only the first is replaced", "%d-%d", 64, 0, "2021-%d"},
        {"no placeholder is copied", "no number", 64, 1, "no number"},
        {"no placeholder, cut to fit", "no number", 4, 1, "no "},
        {"exactly fits", "a%d", 6, 0, "a2021"},
        {"one byte too small for the rest", "a%db", 6, 1, "a2021"},
        {"one byte too small for the number", "a%d", 5, 1, "a202"},
        {"no room for the text before: cut, terminated", "abcdef%d", 6, 1, "abcde"},
        {"room for one byte: terminated only", "abcdef%d", 1, 1, ""},
        {"room for the text before only", "abcdef%d", 7, 1, "abcdef"},
    };
    for (const Case& c : kCases) {
        char dst[65];
        std::memset(dst, '#', sizeof(dst));
        EXPECT_EQ(c.result, ReplaceNumberPlaceholder(c.text, dst, c.size)) << c.name;
        EXPECT_STREQ(c.out, dst) << c.name;
        EXPECT_EQ('#', dst[c.size]) << c.name;  // nothing written past the size
    }
}

TEST(MediaTypeCheckTest, OsVersionCodes) {
    struct Case {
        DWORD major, minor;
        BYTE productType;
        int code;
    };
    const Case kCases[] = {
        {10, 0, 1, 7}, {6, 3, 1, 6}, {6, 2, 1, 5}, {6, 1, 1, 4}, {6, 1, 3, 4},
        {6, 0, 1, 0},  {5, 1, 1, 1}, {5, 2, 1, 1}, {5, 2, 3, 0}, {5, 0, 1, 0},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(c.code, OsVersionCodeOf(c.major, c.minor, c.productType))
            << c.major << "." << c.minor << " type " << (int)c.productType;
    }
}

}  // namespace
