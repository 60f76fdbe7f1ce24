/*
 * Pins the lookups and arithmetic that tie DirectShow subtypes to small integer codes, and those
 * codes to bit depth, alignment, stride and image size. The code is what the calls hand on:
 * SubtypeToColorSpace derives it from a media type, and the format, alignment and stride functions
 * start from it. Code 29 means no known format, so it appears both as an answer and as an input
 * that gets refused. The tests walk tables of cases, build media types in memory and share no
 * state.
 */
#include <gtest/gtest.h>

#include <climits>

#include "dshowutil/picture/color_space.h"
#include "../media/format_blocks.h"

namespace {

using dshowutil_test::Bytes;

// The subtypes in the table get their code from the GUID alone, so their types carry an empty
// format block. Codes 5, 6 and 9 to 12 depend on what the block holds; here they are checked from
// code to GUID, and the next test covers the other direction.
TEST(ColorSpaceTest, SubtypesMapBothWays) {
    struct Case {
        const char* name;
        GUID subtype;
        int code;
    };
    const Case kCases[] = {
        {"RGB32", MEDIASUBTYPE_RGB32, 0},   {"ARGB32", MEDIASUBTYPE_ARGB32, 1},
        {"RGB24", MEDIASUBTYPE_RGB24, 2},   {"RGB555", MEDIASUBTYPE_RGB555, 3},
        {"RGB565", MEDIASUBTYPE_RGB565, 4}, {"YUY2", MEDIASUBTYPE_YUY2, 13},
        {"UYVY", MEDIASUBTYPE_UYVY, 14},    {"YV12", MEDIASUBTYPE_YV12, 15},
        {"YVYU", MEDIASUBTYPE_YVYU, 16},    {"IYU2", MEDIASUBTYPE_IYU2, 17},
        {"IYU1", MEDIASUBTYPE_IYU1, 18},    {"Y41P", MEDIASUBTYPE_Y41P, 19},
        {"YVU9", MEDIASUBTYPE_YVU9, 20},    {"IY41", MEDIASUBTYPE_IY41, 21},
        {"IUYV", MEDIASUBTYPE_IUYV, 22},    {"I420", MEDIASUBTYPE_I420, 23},
        {"IYUV", MEDIASUBTYPE_IYUV, 24},    {"V210", MEDIASUBTYPE_V210, 25},
        {"NV12", MEDIASUBTYPE_NV12, 26},    {"Y800", MEDIASUBTYPE_Y800, 27},
        {"P010", MEDIASUBTYPE_P010, 28},
    };
    for (const Case& c : kCases) {
        CMediaType mt = dshowutil_test::Type(FORMAT_VideoInfo, {}, c.subtype);
        EXPECT_EQ(c.code, SubtypeToColorSpace(&mt)) << c.name;
        EXPECT_EQ(c.subtype, *ColorSpaceToSubtype(c.code)) << c.name;
    }
    // Two GUIDs share code 25. The way back gives MEDIASUBTYPE_V210, as the table above fixes, so
    // a type that starts with this GUID does not get it back from its code.
    CMediaType lower = dshowutil_test::Type(FORMAT_VideoInfo, {}, MEDIASUBTYPE_v210);
    EXPECT_EQ(25, SubtypeToColorSpace(&lower));
    // A well-formed FOURCC GUID without a code of its own gives 29, one past the last code in the
    // table.
    CMediaType hevc =
        dshowutil_test::Type(FORMAT_VideoInfo, {}, VtFourccGuid(dshowutil_test::kHevc));
    EXPECT_EQ(29, SubtypeToColorSpace(&hevc));
    // A palettized subtype owns two neighbouring codes: i = 0 checks 5 and 6, i = 1 checks 7 and
    // 8, i = 2 checks 9 and 10. Both codes of a pair lead back to the same GUID, so what told them
    // apart is lost on the way back.
    const GUID kPairs[][2] = {{MEDIASUBTYPE_RGB8, MEDIASUBTYPE_RGB8},
                              {MEDIASUBTYPE_RGB4, MEDIASUBTYPE_RGB4},
                              {MEDIASUBTYPE_RGB1, MEDIASUBTYPE_RGB1}};
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(kPairs[i][0], *ColorSpaceToSubtype(5 + 2 * i));
        EXPECT_EQ(kPairs[i][1], *ColorSpaceToSubtype(6 + 2 * i));
    }
    // Codes 11 and 12 are the 12-bit and 16-bit grey video formats. They share one GUID, so the
    // bit count in the header has to tell them apart.
    EXPECT_EQ(VtFourccGuid(VGRY), *ColorSpaceToSubtype(11));
    EXPECT_EQ(VtFourccGuid(VGRY), *ColorSpaceToSubtype(12));
    // A code outside the table still yields a pointer that can be dereferenced, to GUID_NULL.
    // UINT_MAX would become -1 in a signed comparison and slip under an upper limit.
    EXPECT_EQ(GUID_NULL, *ColorSpaceToSubtype(29));
    EXPECT_EQ(GUID_NULL, *ColorSpaceToSubtype(UINT_MAX));
}

// Packs n grey entries as blue, green, red and a reserved byte, with levels spread evenly from 0
// to 255. For n = 2 the levels are 0 and 255; for n = 256 entry i has level i. The division by n -
// 1 requires n to be at least 2.
Bytes GreyPaletteBytes(int n) {
    Bytes b;
    for (int i = 0; i < n; ++i) {
        BYTE v = (BYTE)(i * 255 / (n - 1));
        b.insert(b.end(), {v, v, v, 0});
    }
    return b;
}

// Here the GUID is not enough: RGB8 and RGB1 are split into grey and colour by the palette behind
// the header, and grey video is split by its bit count.
TEST(ColorSpaceTest, PaletteAndGreyVideoRowsReadTheBlock) {
    VIDEOINFOHEADER rgb8 = dshowutil_test::VideoInfo(8, 8, 8, BI_RGB);
    VIDEOINFOHEADER rgb1 = dshowutil_test::VideoInfo(8, 8, 1, BI_RGB);
    Bytes colour1 = {0, 0, 255, 0, 255, 255, 255, 0};  // red, white
    // Builds a grey video type whose header fields can contradict the real block length. A tail of
    // 56 gives 88 + 56 = 144 bytes, the size at which the well-formed rows get their code.
    auto grey = [](WORD bits, DWORD clrUsed, ULONG biSize, size_t tail) {
        VIDEOINFOHEADER v = dshowutil_test::VideoInfo(8, 8, bits, VGRY);
        v.bmiHeader.biClrUsed = clrUsed;
        v.bmiHeader.biSize = biSize;
        Bytes block = dshowutil_test::Of(v);
        block.resize(block.size() + tail, 0);
        return dshowutil_test::Type(FORMAT_VGRYVideoInfo, block, VtFourccGuid(VGRY));
    };
    struct Case {
        const char* name;
        CMediaType mt;
        int code;
    };
    // The oversized fields are picked to wrap in 32 bits. A header at offset 48 with biSize
    // 0xFFFFFFF0 would end at 0x20, and 2^30 colours of 4 bytes would take 0 bytes, so both would
    // seem to fit the block. The expected 29 holds only if the sums are done without wrapping.
    Case cases[] = {
        {"RGB8 grey",
         dshowutil_test::Type(FORMAT_VideoInfo, dshowutil_test::Of(rgb8, GreyPaletteBytes(256)),
                              MEDIASUBTYPE_RGB8),
         5},
        {"RGB8 without a palette is colour",
         dshowutil_test::Type(FORMAT_VideoInfo, dshowutil_test::Of(rgb8), MEDIASUBTYPE_RGB8), 6},
        {"RGB1 black and white",
         dshowutil_test::Type(FORMAT_VideoInfo, dshowutil_test::Of(rgb1, GreyPaletteBytes(2)),
                              MEDIASUBTYPE_RGB1),
         9},
        {"RGB1 red and white",
         dshowutil_test::Type(FORMAT_VideoInfo, dshowutil_test::Of(rgb1, colour1),
                              MEDIASUBTYPE_RGB1),
         10},
        {"grey video 16 bits", grey(16, 0, 40, 56), 12},
        {"grey video 12 bits", grey(12, 0, 40, 56), 11},
        {"grey video 8 bits", grey(8, 0, 40, 56), 29},
        // 48 + 40 + 4 x 2 = 96 > 88 bytes
        {"grey video colours past the block", grey(16, 2, 40, 0), 29},
        {"grey video biSize past the block", grey(16, 0, 0xFFFFFFF0, 56), 29},
        {"grey video biClrUsed 2^30", grey(16, 0x40000000, 40, 56), 29},
        {"grey video block of 87 bytes",
         dshowutil_test::Type(FORMAT_VGRYVideoInfo,
                              dshowutil_test::Prefix(dshowutil_test::VideoInfo(8, 8, 16, VGRY), 87),
                              VtFourccGuid(VGRY)),
         29},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.code, SubtypeToColorSpace(&c.mt)) << c.name;
    }
}

TEST(ColorSpaceTest, FormatRowsAndAlignment) {
    struct Case {
        unsigned code;
        WORD bits;
        DWORD compression;
        BOOL planar;
        int x, y;
    };
    // The bit count is an average over the planes or the packing group. P010 has 16 bits of luma
    // plus 8 of shared chroma, giving 24; V210 packs 6 pixels in 16 bytes, 21.3 bits, held as 22.
    // The alignment is the smallest block of whole chroma samples: 2 x 2 for YV12, 4 x 4 for YVU9.
    const Case kCases[] = {
        {0, 32, BI_RGB, FALSE, 1, 1},
        {3, 16, BI_BITFIELDS, FALSE, 1, 1},
        {9, 1, BI_RGB, FALSE, 1, 1},
        {12, 16, VGRY, FALSE, 1, 1},
        {13, 16, dshowutil_test::kYuy2, FALSE, 2, 1},
        {15, 12, VtFourcc('Y', 'V', '1', '2'), TRUE, 2, 2},
        {18, 12, VtFourcc('I', 'Y', 'U', '1'), FALSE, 4, 1},
        {19, 12, VtFourcc('Y', '4', '1', 'P'), FALSE, 8, 1},
        {20, 9, VtFourcc('Y', 'V', 'U', '9'), TRUE, 4, 4},
        {25, 22, VtFourcc('V', '2', '1', '0'), FALSE, 6, 1},
        {27, 8, BI_RGB, FALSE, 1, 1},
        {28, 24, VtFourcc('P', '0', '1', '0'), TRUE, 2, 2},
    };
    for (const Case& c : kCases) {
        WORD bits = 0;
        DWORD compression = 0;
        // Neither TRUE nor FALSE, so a call that leaves the flag unwritten fails the comparison.
        BOOL planar = 7;
        EXPECT_EQ(S_OK, GetColorSpaceFormat(c.code, &bits, &compression, &planar)) << c.code;
        EXPECT_EQ(c.bits, bits) << c.code;
        EXPECT_EQ(c.compression, compression) << c.code;
        EXPECT_EQ(c.planar, planar) << c.code;
        int x = 0, y = 0;
        GetColorSpaceAlignment(c.code, &x, &y);
        EXPECT_EQ(c.x, x) << c.code;
        EXPECT_EQ(c.y, y) << c.code;
    }
    // For an unknown code the bit count and compression keep the caller's values, while the planar
    // flag is cleared. A caller must therefore look at the HRESULT before using the first two.
    WORD bits = 99;
    DWORD compression = 99;
    BOOL planar = TRUE;
    EXPECT_EQ(VFW_E_INVALID_MEDIA_TYPE, GetColorSpaceFormat(29, &bits, &compression, &planar));
    EXPECT_EQ(99, bits);
    EXPECT_EQ(99u, compression);
    EXPECT_FALSE(planar);
    int x = 0, y = 0;
    // An unknown code aligns to 1 x 1, so rounding to it leaves a size as it is.
    GetColorSpaceAlignment(29, &x, &y);
    EXPECT_EQ(1, x);
    EXPECT_EQ(1, y);
}

TEST(ColorSpaceTest, StridesAndSizes) {
    struct Case {
        const char* name;
        unsigned code;
        int width, height;
        HRESULT hr;
        int stride;
        DWORD size;
    };
    // Packed RGB rows are padded to whole DWORDs: RGB24 of width 1 is (24 + 31) / 32 x 4 = 4
    // bytes. V210 rows are padded to 128 bytes, which takes 3424 up to 3456. Odd sizes of the
    // 4:2:0 formats round their chroma up, so an odd last line still has its colour.
    const Case kCases[] = {
        {"RGB24 width 1", 2, 1, 1, S_OK, 4, 4},
        {"RGB8 width 3", 6, 3, 2, S_OK, 4, 8},
        {"RGB32 1920", 0, 1920, 1080, S_OK, 7680, 7680 * 1080},
        {"RGB32 top-down counts abs(height)", 0, 4, -3, S_OK, 16, 48},
        {"I420 640 x 480", 23, 640, 480, S_OK, 640, 640 * 480 * 3 / 2},
        // 241 lines of each chroma plane, the last for the odd luma line: ffmpeg's
        // yuv420p frame at 640 x 481 is 462080 bytes.
        {"I420 640 x 481: chroma of 2 x 241 lines", 23, 640, 481, S_OK, 640, 640 * 481 + 320 * 482},
        {"NV12 5 x 3: 5 x 2 UV bytes", 26, 5, 3, S_OK, 5, 5 * 3 + 3 * 4},
        {"P010 1920 x 1080", 28, 1920, 1080, S_OK, 3840, 2 * 1920 * 1080 + 1920 * 1080},
        {"V210 1920: 1925 / 6 x 16 = 5120", 25, 1920, 1, S_OK, 5120, 5120},
        {"V210 720: 120 x 16 = 1920, up to 1920", 25, 720, 2, S_OK, 1920, 3840},
        {"V210 1280: 214 x 16 = 3424, up to 3456", 25, 1280, 1, S_OK, 3456, 3456},
        {"YVU9 64 x 64 sized as the 4:2:0 formats", 20, 64, 64, S_OK, 64, 64 * 64 + 32 * 64},
        {"YUY2 7 pixels: 112 bits up to 128", 13, 7, 1, S_OK, 16, 16},
        {"RGB8 width 0x7FFFFFFC fits", 6, 0x7FFFFFFC, 1, S_OK, 0x7FFFFFFC, 0x7FFFFFFC},
        // (0x7FFFFFFF x 8 + 31) / 32 x 4 = 0x80000000
        {"RGB8 stride of 2^31 refused", 6, 0x7FFFFFFF, 1, E_INVALIDARG, -1, 0},
        {"RGB32 width 2^31 - 1 refused", 0, INT_MAX, 1, E_INVALIDARG, -1, 0},
        {"RGB32 50000 x 50000 overflows 32 bits", 0, 50000, 50000, E_INVALIDARG, -1, 0},
        {"P010 40000 x 40000 overflows 32 bits", 28, 40000, 40000, E_INVALIDARG, -1, 0},
        {"negative width refused", 0, -16, 16, E_INVALIDARG, -1, 0},
        // (-1 x 32 + 31) / 32 and (-2 x 24 + 31) / 32 truncate to a stride of 0.
        {"RGB32 width -1 refused", 0, -1, 16, E_INVALIDARG, -1, 0},
        {"RGB24 width -2 refused", 2, -2, 16, E_INVALIDARG, -1, 0},
        {"unknown code", 29, 16, 16, VFW_E_INVALID_MEDIA_TYPE, -1, 0},
    };
    for (const Case& c : kCases) {
        // A refused row expects the stride to be still -1, which shows that the call does not
        // write it on failure.
        int stride = -1;
        DWORD size = 0;
        EXPECT_EQ(c.hr, GetColorSpaceStrideAndSize(c.code, c.width, c.height, &stride, &size))
            << c.name;
        EXPECT_EQ(c.stride, stride) << c.name;
        EXPECT_EQ(c.size, size) << c.name;
        // ComputeStride takes the bit count and planar flag from its caller. Feeding it the values
        // of GetColorSpaceFormat must lead to the same stride; the null argument shows that the
        // compression output is optional.
        if (c.hr == S_OK) {
            WORD bits;
            BOOL planar;
            GetColorSpaceFormat(c.code, &bits, nullptr, &planar);
            EXPECT_EQ(c.stride, ComputeStride(c.code, c.width, bits, planar)) << c.name;
        }
    }
    // The stride output is required, the size output is optional.
    EXPECT_EQ(E_POINTER, GetColorSpaceStrideAndSize(0, 16, 16, nullptr, nullptr));
    int stride = 0;
    EXPECT_EQ(S_OK, GetColorSpaceStrideAndSize(0, 16, 16, &stride, nullptr));
    EXPECT_EQ(64, stride);
    // ComputeStride has no HRESULT to return, so a stride that does not fit an int comes back as
    // 0.
    EXPECT_EQ(0, ComputeStride(0, INT_MAX, 32, FALSE));
}

// The planar rule of a caller's own bit count: 256 x 2^28 x 2^28 bits is 2^64, which
// 64 bits hold as 0.
TEST(ColorSpaceTest, PlanarSizeOfACallersBitCountThatOverflows) {
    struct Case {
        const char* name;
        int width, height;
        WORD bitCount;
        BOOL fits;
        DWORD size;
    };
    // 2^13 x 2^13 x 256 is 2^34 bits, or 2^31 bytes, one more than the largest size accepted. The
    // 12-bit row is an ordinary one: 16 x 16 x 12 / 8 = 384.
    const Case kCases[] = {
        {"2^64 bits", 1 << 28, 1 << 28, 256, FALSE, 0},
        {"65535 x (2^31 - 1)^2 bits", INT_MAX, INT_MAX, 0xFFFF, FALSE, 0},
        {"2^34 bits is 2^31 bytes", 1 << 13, 1 << 13, 256, FALSE, 0},
        // (0x7FFFFFFF x 8 + 7) / 8 = 0x7FFFFFFF, the largest size; 9 bits a pixel is past it.
        {"the largest size", 1, INT_MAX, 8, TRUE, 0x7FFFFFFF},
        {"one bit a pixel past it", 1, INT_MAX, 9, FALSE, 0},
        {"12 bits at 16 x 16", 16, 16, 12, TRUE, 384},
    };
    for (const Case& c : kCases) {
        int stride = -1;
        DWORD size = 0;
        // With the planar flag set, the size follows the given bit count and not the 32 bits of
        // VCS_RGB32.
        EXPECT_EQ(c.fits, ComputeStrideAndSize(VCS_RGB32, c.width, c.height, c.bitCount, TRUE,
                                               &stride, &size))
            << c.name;
        EXPECT_EQ(c.size, size) << c.name;
    }
}

TEST(ColorSpaceTest, AlignAndComputeFormat) {
    struct Case {
        const char* name;
        unsigned code;
        int width, height;
        BOOL roundUp;
        HRESULT hr;
        int alignedWidth, alignedHeight;
        DWORD size;
    };
    // Refusals come in two kinds. A negative width, a negative YUV height or INT_MIN, which has no
    // positive counterpart in an int, is refused before alignment and leaves both outputs at -1. A
    // size that aligns to 0 or overflows is refused afterwards, with the aligned values already
    // written: Y41P of width 7 gives 7 / 8 x 8 = 0. For top-down RGB the sign of the height is
    // kept.
    const Case kCases[] = {
        {"YUY2 641 down", 13, 641, 2, FALSE, S_OK, 640, 2, 640 * 2 * 2},
        {"YUY2 641 up", 13, 641, 2, TRUE, S_OK, 642, 2, 642 * 2 * 2},
        {"I420 639 x 479 up", 23, 639, 479, TRUE, S_OK, 640, 480, 640 * 480 * 3 / 2},
        {"I420 height 1 down", 23, 640, 1, FALSE, E_INVALIDARG, 640, 0, 0},
        {"YVU9 3 x 3 up to 4 x 4", 20, 3, 3, TRUE, S_OK, 4, 4, 4 * 4 + 2 * 4},
        {"Y41P 7 down to 0", 19, 7, 1, FALSE, E_INVALIDARG, 0, 1, 0},
        {"unknown code", 29, 16, 16, FALSE, E_INVALIDARG, 16, 16, 0},
        {"RGB32 width 2^31 - 1 overflows", 0, INT_MAX, 1, FALSE, E_INVALIDARG, INT_MAX, 1, 0},
        {"RGB32 width -1", 0, -1, 16, FALSE, E_INVALIDARG, -1, -1, 0},
        {"RGB24 width -2", 2, -2, 16, FALSE, E_INVALIDARG, -1, -1, 0},
        {"RGB32 top-down keeps its sign", 0, 16, -16, FALSE, S_OK, 16, -16, 16 * 16 * 4},
        {"RGB8 top-down rounded up", 6, 3, -3, TRUE, S_OK, 3, -3, 4 * 3},
        {"RGB1 height INT_MIN", 9, 8, INT_MIN, FALSE, E_INVALIDARG, -1, -1, 0},
        {"YUY2 negative height: no top-down YUV", 13, 16, -16, FALSE, E_INVALIDARG, -1, -1, 0},
        {"I420 negative height", 23, 16, -16, FALSE, E_INVALIDARG, -1, -1, 0},
        {"Y800 negative height", 27, 16, -16, FALSE, E_INVALIDARG, -1, -1, 0},
    };
    for (const Case& c : kCases) {
        int w = -1, h = -1, stride = -1;
        DWORD size = 0;
        WORD bits = 0;
        DWORD compression = 0;
        EXPECT_EQ(c.hr, AlignAndComputeFormat(c.code, c.width, c.height, c.roundUp, &w, &h, &stride,
                                              &size, &bits, &compression))
            << c.name;
        EXPECT_EQ(c.alignedWidth, w) << c.name;
        EXPECT_EQ(c.alignedHeight, h) << c.name;
        EXPECT_EQ(c.size, size) << c.name;
    }
}

// The types have no format block, so the palettized subtypes must be recognised without a palette.
TEST(ColorSpaceTest, IsRgbSubtype) {
    const GUID kRgb[] = {MEDIASUBTYPE_RGB32,  MEDIASUBTYPE_ARGB32, MEDIASUBTYPE_RGB24,
                         MEDIASUBTYPE_RGB555, MEDIASUBTYPE_RGB565, MEDIASUBTYPE_RGB8,
                         MEDIASUBTYPE_RGB4,   MEDIASUBTYPE_RGB1};
    for (const GUID& g : kRgb) {
        CMediaType mt = dshowutil_test::Type(FORMAT_VideoInfo, {}, g);
        EXPECT_TRUE(IsRgbSubtype(&mt));
    }
    CMediaType yuy2 = dshowutil_test::Type(FORMAT_VideoInfo, {}, MEDIASUBTYPE_YUY2);
    EXPECT_FALSE(IsRgbSubtype(&yuy2));
    // Y800 has 8 bits and the compression BI_RGB, as RGB8 does, so only the subtype keeps it out
    // of the RGB group.
    CMediaType y800 = dshowutil_test::Type(FORMAT_VideoInfo, {}, MEDIASUBTYPE_Y800);
    EXPECT_FALSE(IsRgbSubtype(&y800));
}

}  // namespace
