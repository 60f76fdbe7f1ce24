#include "platform/vt_platform.h"

#include <gtest/gtest.h>

// The layouts are asserted at compile time; these check the values that the
// host stand-ins compute, against the Windows behaviour they imitate.
TEST(PlatformTest, MulDivRoundsToNearestAndRefusesZeroDivisor) {
    struct Case {
        const char* name;
        int number, numerator, denominator, expected;
    };
    const Case kCases[] = {
        {"exact", 720, 16, 15, 768},
        {"rounds half up", 5, 1, 2, 3},
        {"rounds down below half", 4, 1, 3, 1},
        {"negative product rounds away from zero", -5, 1, 2, -3},
        {"64-bit intermediate", 2000000000, 3, 4, 1500000000},
        {"zero divisor", 1, 1, 0, -1},
        {"overflow", 2000000000, 4, 1, -1},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(c.expected, MulDiv(c.number, c.numerator, c.denominator)) << c.name;
    }
}

TEST(PlatformTest, LongIs32Bits) {
    LONG v = (LONG)0x7FFFFFFF;
    EXPECT_EQ(4u, sizeof(v));
    EXPECT_EQ(88u, sizeof(VIDEOINFOHEADER));
}
