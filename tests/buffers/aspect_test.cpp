// Ratio reduction and aspect arithmetic. Expected values are worked by hand beside
// each case.
#include <gtest/gtest.h>

#include "buffers/aspect.h"

// Pins the reduction to lowest terms and the inputs left alone. A zero or negative term turns the
// reduction off: -4:6 stays as it is, although both terms divide by 2.
TEST(Aspect, ReduceFraction) {
    struct Case {
        const char* name;
        int num, den;
        int expectedNum, expectedDen;
    };
    const Case kCases[] = {
        {"1920:1080, gcd 120", 1920, 1080, 16, 9},
        {"4:6, gcd 2, smaller does not divide", 4, 6, 2, 3},
        {"6:3, smaller divides both", 6, 3, 2, 1},
        {"7:7", 7, 7, 1, 1},
        {"17:13, coprime", 17, 13, 17, 13},
        {"0:5 unchanged", 0, 5, 0, 5},
        {"1:7 unchanged", 1, 7, 1, 7},
        {"-4:6 unchanged", -4, 6, -4, 6},
        {"720:0 unchanged", 720, 0, 720, 0},
    };
    for (const Case& c : kCases) {
        // The trace names the failing row, which the numbers in an expectation would not.
        SCOPED_TRACE(c.name);
        // ReduceFraction overwrites its arguments, so it works on copies of the constant row.
        int num = c.num, den = c.den;
        ReduceFraction(&num, &den);
        EXPECT_EQ(num, c.expectedNum);
        EXPECT_EQ(den, c.expectedDen);
    }
}

// Pixel aspect is applied by growing one side, never by shrinking the other. Wide pixels (16:15)
// stretch the width, and narrow ones (8:9) stretch the height by the inverse. The 10:11 row tells
// rounding from truncation, which would give 633. A zero or negative term counts as square pixels,
// so the size is unchanged.
TEST(Aspect, ScaleForAspectEnlargesOneSide) {
    struct Case {
        const char* name;
        int width, height, sarX, sarY;
        int expectedX, expectedY;
    };
    const Case kCases[] = {
        {"PAL 16:15: width 720*16/15", 720, 576, 16, 15, 768, 576},
        {"NTSC 8:9: height 480*9/8", 720, 480, 8, 9, 720, 540},
        {"square pixels", 720, 576, 1, 1, 720, 576},
        {"equal terms", 720, 576, 40, 40, 720, 576},
        {"rounds to nearest: 576*11/10 = 633.6", 720, 576, 10, 11, 720, 634},
        {"zero pixel width is square", 720, 576, 0, 15, 720, 576},
        {"zero pixel height is square", 720, 576, 16, 0, 720, 576},
        {"both zero", 720, 576, 0, 0, 720, 576},
        {"negative term is square", 720, 576, -16, 15, 720, 576},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // No row expects -1, so an output that is never written fails.
        int x = -1, y = -1;
        ScaleForAspect(&x, &y, c.width, c.height, c.sarX, c.sarY);
        EXPECT_EQ(x, c.expectedX);
        EXPECT_EQ(y, c.expectedY);
    }
}

// Finds the pixel aspect that makes a picture of the given size fill the given display aspect:
// aspectX * height to aspectY * width, reduced. It undoes ScaleForAspect: 720x576 with 16:15
// pixels becomes 768x576, which is 4:3. A zero or negative input gives 1:1 instead of a ratio.
TEST(Aspect, SarFromSizes) {
    struct Case {
        const char* name;
        int width, height, aspectX, aspectY;
        int expectedX, expectedY;
    };
    const Case kCases[] = {
        // 576*4 : 720*3 = 2304 : 2160, gcd 144.
        {"720x576 as 4:3", 720, 576, 4, 3, 16, 15},
        // 480*16 : 720*9 = 7680 : 6480, gcd 240.
        {"720x480 as 16:9", 720, 480, 16, 9, 32, 27},
        {"picture's own size", 640, 480, 640, 480, 1, 1},
        // 1080*16 : 1920*9 = 17280 : 17280.
        {"1920x1080 as 16:9", 1920, 1080, 16, 9, 1, 1},
        // 60000*60000 : 40000*40000 = 3.6e9 : 1.6e9 (both past 32 bits) = 9 : 4.
        {"products past 32 bits", 40000, 60000, 60000, 40000, 9, 4},
        {"zero aspect width", 720, 576, 0, 3, 1, 1},
        {"zero aspect height", 720, 576, 4, 0, 1, 1},
        {"zero width", 0, 576, 4, 3, 1, 1},
        {"negative height", 720, -576, 4, 3, 1, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        int x = -1, y = -1;
        SarFromSizes(&x, &y, c.width, c.height, c.aspectX, c.aspectY);
        EXPECT_EQ(x, c.expectedX);
        EXPECT_EQ(y, c.expectedY);
    }
}

TEST(Aspect, SarFromSizesThatCannotBeRepresentedKeepsItsSense) {
    // 65536*65536 : 1*1 is 2^32 : 1 even when reduced; it does not fit an int.
    int x = -1, y = -1;
    // The exact pair is left open: both terms must be positive and their quotient above 2^20.
    // Cutting 2^32 down to 32 bits would give 0, which the first check catches.
    SarFromSizes(&x, &y, 1, 65536, 65536, 1);
    EXPECT_GT(x, 0);
    EXPECT_GT(y, 0);
    EXPECT_GT(x / y, 1 << 20);
}

// The same code means different things in the two standards. For MPEG-2, codes 2 to 4 name a
// display ratio and the picture size plays no part; other codes return the size itself. For
// MPEG-1, codes 3, 8, 12 and 14 stand for a pixel ratio in ten-thousandths: below 10000 the width
// is divided by it, above 10000 the height is multiplied by it, so one side grows and the result
// is rounded.
TEST(Aspect, AspectSizeFromCode) {
    struct Case {
        const char* name;
        int width, height;
        BOOL mpeg2;
        unsigned code;
        int expectedX, expectedY;
    };
    const Case kCases[] = {
        {"MPEG-2 code 2 is 4:3", 720, 576, TRUE, 2, 4, 3},
        {"MPEG-2 code 3 is 16:9 whatever the size", 352, 288, TRUE, 3, 16, 9},
        {"MPEG-2 code 4 is 2.21:1", 720, 576, TRUE, 4, 221, 100},
        {"MPEG-2 code 1 is the size", 720, 576, TRUE, 1, 720, 576},
        {"MPEG-2 code 0 is the size", 720, 576, TRUE, 0, 720, 576},
        {"MPEG-2 code 5 is the size", 720, 576, TRUE, 5, 720, 576},
        {"MPEG-1 code 1 is the size", 352, 288, FALSE, 1, 352, 288},
        // 352 * 10000 / 7031 = 500.64 -> 501.
        {"MPEG-1 code 3 widens", 352, 288, FALSE, 3, 501, 288},
        // 240 * 11250 / 10000 = 270.
        {"MPEG-1 code 12 heightens", 352, 240, FALSE, 12, 352, 270},
        // 352 * 10000 / 9375 = 375.47 -> 375.
        {"MPEG-1 code 8", 352, 288, FALSE, 8, 375, 288},
        // 288 * 12015 / 10000 = 346.03 -> 346.
        {"MPEG-1 code 14", 352, 288, FALSE, 14, 352, 346},
        {"MPEG-1 code 0 is the size", 352, 288, FALSE, 0, 352, 288},
        {"MPEG-1 code 15 is the size", 352, 288, FALSE, 15, 352, 288},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        int x = -1, y = -1;
        AspectSizeFromCode(c.width, c.height, &x, &y, c.mpeg2, c.code);
        EXPECT_EQ(x, c.expectedX);
        EXPECT_EQ(y, c.expectedY);
    }
}

// The flag tells what the ratio describes: TRUE for the shape of a pixel, FALSE for the shape of
// the whole picture. MPEG-1 ratios come back unreduced, so code 8 must be 10000:9375 and not
// 16:15. They agree with the sizes above: code 12 is 10000:11250, or 8:9, and 240 * 9 / 8 = 270.
// Codes without a ratio of their own give square pixels.
TEST(Aspect, AspectRatioFromCode) {
    struct Case {
        const char* name;
        BOOL mpeg2;
        unsigned code;
        BOOL expectedSample;
        int expectedNum, expectedDen;
    };
    const Case kCases[] = {
        {"MPEG-2 code 4: picture aspect 221:100", TRUE, 4, FALSE, 221, 100},
        {"MPEG-2 code 2: picture aspect 4:3", TRUE, 2, FALSE, 4, 3},
        {"MPEG-2 code 3: picture aspect 16:9", TRUE, 3, FALSE, 16, 9},
        {"MPEG-2 code 1: square pixels", TRUE, 1, TRUE, 1, 1},
        {"MPEG-2 code 9: square pixels", TRUE, 9, TRUE, 1, 1},
        {"MPEG-1 code 1", FALSE, 1, TRUE, 1, 1},
        {"MPEG-1 code 2", FALSE, 2, TRUE, 10000, 6735},
        {"MPEG-1 code 8", FALSE, 8, TRUE, 10000, 9375},
        {"MPEG-1 code 12", FALSE, 12, TRUE, 10000, 11250},
        {"MPEG-1 code 14", FALSE, 14, TRUE, 10000, 12015},
        {"MPEG-1 code 0", FALSE, 0, TRUE, 1, 1},
        {"MPEG-1 code 15", FALSE, 15, TRUE, 1, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // -1 is neither TRUE nor FALSE, so a flag that is not written fails in every row.
        BOOL sample = -1;
        int num = -1, den = -1;
        AspectRatioFromCode(&sample, &num, &den, c.mpeg2, c.code);
        EXPECT_EQ(sample, c.expectedSample);
        EXPECT_EQ(num, c.expectedNum);
        EXPECT_EQ(den, c.expectedDen);
    }
}
