/*
 * Exercises FillBlackBuffer, which writes video black into a raw byte range according to the media
 * type. The tests prefill a buffer with 0x55, so a byte that still reads 0x55 was not written, and
 * compare the rest with black: zeros for RGB, 0x10 for luma and 0x80 for chroma. Planar layouts
 * take their plane sizes from the picture header while these fit the buffer, and otherwise from
 * the buffer length; one test looks up the warning traced in that case in SeenLines.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "../trace/trace_test_support.h"
#include "dshowutil/black_frame.h"
#include "format_blocks.h"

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

class BlackFrameTest : public trace_test::TraceTest {};

TEST_F(BlackFrameTest, Yuy2PairsLeaveAnOddLastByte) {
    CMediaType mt = dshowutil_test::Type(
        FORMAT_VideoInfo,
        dshowutil_test::Of(dshowutil_test::VideoInfo(2, 2, 16, dshowutil_test::kYuy2)));
    // The 2 x 2 picture needs 8 bytes, but the length passed rules: 7 / 2 = 3 whole pairs, then
    // one byte too few for a pair.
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
    // Both chroma planes together: 2 x 320 x 240 = 153600 bytes.
    EXPECT_EQ(640u * 480 / 2, Count(b, 640 * 480, 640 * 480 * 3 / 2, 0x80));
    EXPECT_EQ(16u, Count(b, 640 * 480 * 3 / 2, length, 0x55));
    EXPECT_TRUE(trace_test::SeenLines().empty());
}

TEST_F(BlackFrameTest, ShortBufferTakesTheLengthAndSaysSo) {
    // Switched on before the fill, since the warning is written during the call.
    TraceFlags |= TRACE_ENABLED;
    CMediaType mt = I420Type(640, 480);
    // The header asks for 307200 + 2 x 76800 = 460800 bytes, more than the 400000 given, so the
    // plane sizes come from the length instead.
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
    // Both sides are positive, but their product needs 62 bits; a size computed in 32 bits would
    // be wrong.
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
    // A negative length or a null media type must leave the buffer as it is.
    FillBlackBuffer(&rgb, untouched.data(), -1);
    FillBlackBuffer(nullptr, untouched.data(), 4);
    EXPECT_EQ(Bytes(4, 0x55), untouched);
}

}  // namespace
