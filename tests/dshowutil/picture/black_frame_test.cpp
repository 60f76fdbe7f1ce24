#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "../../trace/trace_test_support.h"
#include "dshowutil/picture/black_frame.h"
#include "dshowutil/picture/color_space.h"
#include "../media/format_blocks.h"

namespace {

using dshowutil_test::Bytes;

size_t Count(const Bytes& b, size_t from, size_t to, BYTE value) {
    return (size_t)std::count(b.begin() + from, b.begin() + to, value);
}

CMediaType I420Type(LONG width, LONG height) {
    return dshowutil_test::Type(
        FORMAT_VideoInfo,
        dshowutil_test::Of(dshowutil_test::VideoInfo(width, height, 12, dshowutil_test::kI420)),
        MEDIASUBTYPE_I420);
}

// A VIDEOINFOHEADER type of the subtype at width x height.
CMediaType PictureType(const GUID& subtype, LONG width, LONG height, WORD bitCount) {
    return dshowutil_test::Type(
        FORMAT_VideoInfo,
        dshowutil_test::Of(dshowutil_test::VideoInfo(width, height, bitCount, subtype.Data1)),
        subtype);
}

// The bytes of a run, n times over.
Bytes Repeat(const Bytes& run, size_t n) {
    Bytes b;
    for (size_t i = 0; i < n; ++i) {
        b.insert(b.end(), run.begin(), run.end());
    }
    return b;
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes b;
    for (const Bytes& p : parts) {
        b.insert(b.end(), p.begin(), p.end());
    }
    return b;
}

class BlackFrameTest : public trace_test::TraceTest {};

TEST_F(BlackFrameTest, Yuy2PairsLeaveAnOddLastByte) {
    CMediaType mt = dshowutil_test::Type(
        FORMAT_VideoInfo,
        dshowutil_test::Of(dshowutil_test::VideoInfo(2, 2, 16, dshowutil_test::kYuy2)));
    Bytes b(7, 0x55);
    FillBlackBuffer(&mt, b.data(), 7);
    EXPECT_EQ((Bytes{0x10, 0x80, 0x10, 0x80, 0x10, 0x80, 0x55}), b);
    Bytes one(1, 0x55);
    FillBlackBuffer(&mt, one.data(), 1);
    EXPECT_EQ(Bytes(1, 0x55), one);
}

TEST_F(BlackFrameTest, PlanarSizesFromTheHeader) {
    CMediaType mt = I420Type(640, 480);
    const size_t length = 640 * 480 * 3 / 2 + 16;  // 16 bytes behind the picture
    Bytes b(length, 0x55);
    FillBlackBuffer(&mt, b.data(), (int)length);
    EXPECT_EQ(640u * 480, Count(b, 0, 640 * 480, 0x10));
    EXPECT_EQ(640u * 480 / 2, Count(b, 640 * 480, 640 * 480 * 3 / 2, 0x80));
    EXPECT_EQ(16u, Count(b, 640 * 480 * 3 / 2, length, 0x55));
    EXPECT_TRUE(trace_test::SeenLines().empty());
}

TEST_F(BlackFrameTest, ShortBufferTakesTheLengthAndSaysSo) {
    TraceFlags |= TRACE_ENABLED;
    CMediaType mt = I420Type(640, 480);
    Bytes b(400000, 0x55);
    FillBlackBuffer(&mt, b.data(), 400000);
    // 2 x 400000 / 3 = 266666 luma bytes; (400000 - 266666) / 2 = 66667 per chroma plane.
    EXPECT_EQ(266666u, Count(b, 0, 266666, 0x10));
    EXPECT_EQ(133334u, Count(b, 266666, 400000, 0x80));
    ASSERT_EQ(1u, trace_test::SeenLines().size());
    EXPECT_NE(std::string::npos,
              trace_test::SeenLines()[0].find(
                  "VSync: warning! ActualLength=400000 < (ySize=307200) + (uvSize=76800) * 2)"));
}

TEST_F(BlackFrameTest, SubtypesAndHostileHeaders) {
    VIDEOINFOHEADER huge =
        dshowutil_test::VideoInfo(0x7FFFFFFF, 0x7FFFFFFF, 12, dshowutil_test::kI420);
    VIDEOINFOHEADER negative = dshowutil_test::VideoInfo(-640, 480, 12, dshowutil_test::kI420);
    struct Case {
        const char* name;
        CMediaType mt;
        Bytes expected;  // for a 7-byte buffer of 0x55
    };
    Case cases[] = {
        {"RGB32 zeroed whole",
         dshowutil_test::Type(FORMAT_VideoInfo,
                              dshowutil_test::Of(dshowutil_test::VideoInfo(2, 2, 32, BI_RGB)),
                              MEDIASUBTYPE_RGB32),
         Bytes(7, 0)},
        // 2 x 7 / 3 = 4 luma bytes, (7 - 4) / 2 = 1 byte per chroma plane, one left.
        {"NV12 without a header: length rule",
         dshowutil_test::Type(FORMAT_WaveFormatEx, {}, MEDIASUBTYPE_NV12),
         Bytes{0x10, 0x10, 0x10, 0x10, 0x80, 0x80, 0x55}},
        {"YV12 whose width x height overflows 32 bits",
         dshowutil_test::Type(FORMAT_VideoInfo, dshowutil_test::Of(huge), MEDIASUBTYPE_YV12),
         Bytes{0x10, 0x10, 0x10, 0x10, 0x80, 0x80, 0x55}},
        {"IYUV with a negative width",
         dshowutil_test::Type(FORMAT_VideoInfo, dshowutil_test::Of(negative), MEDIASUBTYPE_IYUV),
         Bytes{0x10, 0x10, 0x10, 0x10, 0x80, 0x80, 0x55}},
        // 2 x 2 picture: 4 luma bytes and 1 + 1 chroma, the last byte left.
        {"I420 2 x 2 in 7 bytes", I420Type(2, 2), Bytes{0x10, 0x10, 0x10, 0x10, 0x80, 0x80, 0x55}},
    };
    for (Case& c : cases) {
        Bytes b(7, 0x55);
        FillBlackBuffer(&c.mt, b.data(), 7);
        EXPECT_EQ(c.expected, b) << c.name;
    }
    Bytes untouched(4, 0x55);
    CMediaType rgb = dshowutil_test::Type(
        FORMAT_VideoInfo, dshowutil_test::Of(dshowutil_test::VideoInfo(2, 2, 32, BI_RGB)));
    FillBlackBuffer(&rgb, untouched.data(), -1);
    FillBlackBuffer(nullptr, untouched.data(), 4);
    EXPECT_EQ(Bytes(4, 0x55), untouched);
}

// Each colour space's black, written out by hand for small pictures of odd sizes in
// buffers of 0x55: video-range Y 16 (0x10), U and V 128 (0x80); in 10 bits Y 64 and C
// 512. ffmpeg gives the same bytes for the formats it has (yuv420p, nv12, yuv410p,
// p010le, uyvy422, yvyu422, yuyv422, v210).
TEST_F(BlackFrameTest, EveryColourSpaceInItsOwnLayout) {
    const Bytes kV210Run = {0x00, 0x02, 0x01, 0x20, 0x40, 0x00, 0x08, 0x04};
    const Bytes kY41PRun = {0x80, 0x10, 0x80, 0x10, 0x80, 0x10, 0x80, 0x10, 0x10, 0x10, 0x10, 0x10};
    struct Case {
        const char* name;
        GUID subtype;
        LONG width, height;
        WORD bitCount;
        Bytes expected;  // the whole buffer after the fill; its size is the length
    };
    const Case kCases[] = {
        // Packed: the run from the start of each line; a line's bytes past its last
        // whole run stay.
        {"YUY2 3 x 1: Y0 U Y1 V, the line padded to 8", MEDIASUBTYPE_YUY2, 3, 1, 16,
         Repeat({0x10, 0x80}, 4)},
        {"YVYU 2 x 2: Y0 V Y1 U", MEDIASUBTYPE_YVYU, 2, 2, 16, Repeat({0x10, 0x80}, 4)},
        {"UYVY 3 x 2: U Y0 V Y1", MEDIASUBTYPE_UYVY, 3, 2, 16, Repeat({0x80, 0x10}, 8)},
        {"IUYV 2 x 1: as UYVY", MEDIASUBTYPE_IUYV, 2, 1, 16, Repeat({0x80, 0x10}, 2)},
        {"IYU1 4 x 2: U Y0 Y1 V Y2 Y3, 6 bytes a line padded to 8", MEDIASUBTYPE_IYU1, 4, 2, 12,
         Repeat({0x80, 0x10, 0x10, 0x80, 0x10, 0x10, 0x55, 0x55}, 2)},
        {"IYU2 1 x 3: U Y V, each line padded to 4", MEDIASUBTYPE_IYU2, 1, 3, 24,
         Repeat({0x80, 0x10, 0x80, 0x55}, 3)},
        {"IYU2 3 x 1 in a 10-byte buffer", MEDIASUBTYPE_IYU2, 3, 1, 24,
         Join({Repeat({0x80, 0x10, 0x80}, 3), {0x55}})},
        {"Y41P 8 x 2: U0 Y0 V0 Y1 U4 Y2 V4 Y3 Y4 Y5 Y6 Y7", MEDIASUBTYPE_Y41P, 8, 2, 12,
         Repeat(kY41PRun, 2)},
        {"IY41 8 x 1: as Y41P", MEDIASUBTYPE_IY41, 8, 1, 12, kY41PRun},
        // 6 pixels in 16 bytes, a line of 128 bytes: the words 0x20010200 0x04080040.
        {"V210 7 x 2: two lines of 128 bytes", MEDIASUBTYPE_V210, 7, 2, 22, Repeat(kV210Run, 32)},
        {"v210 6 x 1 in 20 bytes: the last 4 stay", MEDIASUBTYPE_v210, 6, 1, 22,
         Join({Repeat(kV210Run, 2), {0x55, 0x55, 0x55, 0x55}})},
        // Planar: luma, then both chroma planes, lines and columns rounded up; the rest
        // stays.
        {"I420 3 x 3: 9 luma, 2 x 2 U, 2 x 2 V", MEDIASUBTYPE_I420, 3, 3, 12,
         Join({Bytes(9, 0x10), Bytes(8, 0x80), {0x55}})},
        {"YV12 3 x 3", MEDIASUBTYPE_YV12, 3, 3, 12, Join({Bytes(9, 0x10), Bytes(8, 0x80)})},
        {"IYUV 5 x 1: 5 luma, 3 U, 3 V", MEDIASUBTYPE_IYUV, 5, 1, 12,
         Join({Bytes(5, 0x10), Bytes(6, 0x80)})},
        {"NV12 3 x 3: 9 luma, 2 lines of 2 UV pairs", MEDIASUBTYPE_NV12, 3, 3, 12,
         Join({Bytes(9, 0x10), Bytes(8, 0x80), {0x55, 0x55}})},
        {"YVU9 5 x 5: 25 luma, 2 x 2 V, 2 x 2 U", MEDIASUBTYPE_YVU9, 5, 5, 9,
         Join({Bytes(25, 0x10), Bytes(8, 0x80), {0x55}})},
        // Little-endian 16-bit samples: 64 << 6 = 0x1000, 512 << 6 = 0x8000.
        {"P010 2 x 3: 6 luma, 2 lines of one UV pair", MEDIASUBTYPE_P010, 2, 3, 24,
         Join({Repeat({0x00, 0x10}, 6), Repeat({0x00, 0x80}, 4), {0x55}})},
        // Every other format: zeroes.
        {"RGB32", MEDIASUBTYPE_RGB32, 1, 1, 32, Bytes(5, 0)},
        {"ARGB32: transparent black", MEDIASUBTYPE_ARGB32, 1, 1, 32, Bytes(5, 0)},
        {"RGB24", MEDIASUBTYPE_RGB24, 1, 1, 24, Bytes(5, 0)},
        {"RGB555", MEDIASUBTYPE_RGB555, 1, 1, 16, Bytes(5, 0)},
        {"RGB565", MEDIASUBTYPE_RGB565, 1, 1, 16, Bytes(5, 0)},
        {"RGB8: palette index 0", MEDIASUBTYPE_RGB8, 3, 1, 8, Bytes(5, 0)},
        {"RGB4", MEDIASUBTYPE_RGB4, 3, 1, 4, Bytes(5, 0)},
        {"RGB1", MEDIASUBTYPE_RGB1, 3, 1, 1, Bytes(5, 0)},
        {"Y800", MEDIASUBTYPE_Y800, 3, 1, 8, Bytes(5, 0)},
        {"grey video", VtFourccGuid(VGRY), 1, 1, 16, Bytes(5, 0)},
    };
    for (const Case& c : kCases) {
        CMediaType mt = PictureType(c.subtype, c.width, c.height, c.bitCount);
        Bytes b(c.expected.size(), 0x55);
        FillBlackBuffer(&mt, b.data(), (int)b.size());
        EXPECT_EQ(c.expected, b) << c.name;
    }
    EXPECT_TRUE(trace_test::SeenLines().empty());
}

// The image size the library gives a planar picture of odd height holds its black whole:
// I420 at 640 x 481 has 241 chroma lines (ffmpeg's yuv420p frame is 462080 bytes), and
// the fill and the size count the same lines.
TEST_F(BlackFrameTest, ALibrarySizedBufferOfOddHeightIsBlackThroughout) {
    TraceFlags |= TRACE_ENABLED;
    struct Case {
        const char* name;
        GUID subtype;
        unsigned code;
        WORD bitCount;
        DWORD lumaBytes;
        DWORD chromaBytes;
        Bytes luma, chroma;  // one sample each
    };
    const Case kCases[] = {
        {"I420", MEDIASUBTYPE_I420, VCS_I420, 12, 640 * 481, 2 * 320 * 241, {0x10}, {0x80}},
        {"YV12", MEDIASUBTYPE_YV12, VCS_YV12, 12, 640 * 481, 2 * 320 * 241, {0x10}, {0x80}},
        {"IYUV", MEDIASUBTYPE_IYUV, VCS_IYUV, 12, 640 * 481, 2 * 320 * 241, {0x10}, {0x80}},
        {"NV12", MEDIASUBTYPE_NV12, VCS_NV12, 12, 640 * 481, 640 * 241, {0x10}, {0x80}},
        {"P010",
         MEDIASUBTYPE_P010,
         VCS_P010,
         24,
         2 * 640 * 481,
         2 * 640 * 241,
         {0x00, 0x10},
         {0x00, 0x80}},
    };
    for (const Case& c : kCases) {
        int stride = 0;
        DWORD size = 0;
        ASSERT_EQ(S_OK, GetColorSpaceStrideAndSize(c.code, 640, 481, &stride, &size)) << c.name;
        ASSERT_EQ(c.lumaBytes + c.chromaBytes, size) << c.name;
        CMediaType mt = PictureType(c.subtype, 640, 481, c.bitCount);
        Bytes b(size, 0x55);
        FillBlackBuffer(&mt, b.data(), (int)size);
        EXPECT_EQ(Repeat(c.luma, c.lumaBytes / c.luma.size()),
                  Bytes(b.begin(), b.begin() + c.lumaBytes))
            << c.name;
        EXPECT_EQ(Repeat(c.chroma, c.chromaBytes / c.chroma.size()),
                  Bytes(b.begin() + c.lumaBytes, b.end()))
            << c.name;
    }
    EXPECT_TRUE(trace_test::SeenLines().empty()) << trace_test::SeenLines()[0];
}

}  // namespace
