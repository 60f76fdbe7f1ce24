// Number texts in the C locale's form. The expected texts are printf's "%.17g", "%.9g",
// "%.16e" and "%.8e" (taken from Python's % operator, which is C's printf), and the
// currency texts are written out by hand.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "persist/number_text.h"

namespace {

// Checks the number texts in both directions: a value is formatted and compared with its expected
// text, then that text is parsed and compared with the value. The helpers hand the formatters a
// buffer of kNumberTextRoom and build the string from the returned length, which OfDouble also
// compares with strlen. Floating-point results are compared by their bits, except for NaN.
// Currency values are whole numbers of ten-thousandths. Parsers that refuse a text must leave the
// caller's variable as it was.
std::string OfDouble(double v, bool scientific = false) {
    char out[kNumberTextRoom];
    const size_t n = DoubleToCText(v, scientific, out);
    EXPECT_EQ(std::strlen(out), n);
    return std::string(out, n);
}

std::string OfFloat(float v, bool scientific = false) {
    char out[kNumberTextRoom];
    return std::string(out, FloatToCText(v, scientific, out));
}

std::string OfCurrency(int64_t scaled) {
    char out[kNumberTextRoom];
    return std::string(out, CurrencyToCText(scaled, out));
}

// With == a lost sign would pass, since -0.0 and 0.0 compare equal.
bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

TEST(NumberText, Doubles) {
    struct Case {
        double value;
        const char* text;
    };
    const Case kCases[] = {
        {0.1 + 0.2, "0.30000000000000004"},
        {1.0 / 3, "0.33333333333333331"},
        {3.141592653589793, "3.1415926535897931"},
        {9007199254740993.0, "9007199254740992"},  // 2^53 + 1 is 2^53 as a double
        {DBL_MAX, "1.7976931348623157e+308"},
        {DBL_MIN, "2.2250738585072014e-308"},
        {5e-324, "4.9406564584124654e-324"},
        {-0.0, "-0"},
        {2.5, "2.5"},
        {1e21, "1e+21"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(OfDouble(c.value), c.text);
        // No row holds 1, so a parse that answers true without storing anything fails the
        // comparison.
        double back = 1;
        ASSERT_TRUE(ParseCDouble(c.text, std::strlen(c.text), &back));
        EXPECT_TRUE(SameBits(back, c.value));
    }
    // The scientific form keeps its trailing zeros, always one digit before the point and 16 after
    // it; the default form of the same value is just "2.5".
    EXPECT_EQ(OfDouble(2.5, true), "2.5000000000000000e+00");
    EXPECT_EQ(OfDouble(std::nan("")), "nan");
    // NaN has many bit patterns and is unequal to itself, so it stays out of the table and is
    // checked with isnan.
    double nan = 0;
    ASSERT_TRUE(ParseCDouble("nan", 3, &nan));
    EXPECT_TRUE(std::isnan(nan));
}

TEST(NumberText, Floats) {
    struct Case {
        float value;
        const char* text;
    };
    const Case kCases[] = {
        {0.1f, "0.100000001"},
        {FLT_MAX, "3.40282347e+38"},
        {1.401298464e-45f, "1.40129846e-45"},
        {16777216.0f, "16777216"},
        {0.3f, "0.300000012"},
        {-0.0f, "-0"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(OfFloat(c.value), c.text);
        float back = 1;
        ASSERT_TRUE(ParseCFloat(c.text, std::strlen(c.text), &back));
        EXPECT_EQ(std::memcmp(&back, &c.value, sizeof(back)), 0);
    }
    EXPECT_EQ(OfFloat(0.1f, true), "1.00000001e-01");
}

TEST(NumberText, Currency) {
    struct Case {
        int64_t scaled;
        const char* text;
    };
    // The last four digits are the fraction, with trailing zeros dropped: -12345678 is -1234 and
    // 5678 ten-thousandths, 30000 is "3". INT64_MIN is the edge case, as its magnitude is one more
    // than INT64_MAX and does not fit an int64_t when negated.
    const Case kCases[] = {
        {INT64_MAX, "922337203685477.5807"},
        {INT64_MIN, "-922337203685477.5808"},
        {25000, "2.5"},
        {30000, "3"},
        {-12345678, "-1234.5678"},
        {1, "0.0001"},
        {0, "0"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(OfCurrency(c.scaled), c.text);
        int64_t back = 7;
        ASSERT_TRUE(ParseCCurrency(c.text, std::strlen(c.text), &back));
        EXPECT_EQ(back, c.scaled);
    }
    int64_t v = 7;
    // The first two lie one ten-thousandth beyond either end of the range, and 1.23456 has a fifth
    // decimal. v is shared by the whole loop, so the check after it covers every refusal.
    for (const char* refused : {"922337203685477.5808", "-922337203685477.5809", "1.23456", "1e3",
                                "2,5", " 2", "inf", "", "-", "99999999999999999999"}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(ParseCCurrency(refused, std::strlen(refused), &v));
    }
    EXPECT_EQ(v, 7);
}

TEST(NumberText, Forms) {
    struct Case {
        const char* text;
        bool matches;
        int significantDigits;
        bool lowerCaseExponent;
        bool special;
        bool negativeZero;
    };
    // Leading zeros do not count as significant, trailing ones do: 0.30000000000000004 has 17
    // digits, 1000 has 4, and a zero has none however long it is written.
    const Case kCases[] = {
        {"0.30000000000000004", true, 17, false, false, false},
        {"1.79769313486232E+308", true, 15, false, false, false},  // oleaut32's
        {"1e+21", true, 1, true, false, false},
        {"-0", true, 0, false, false, true},
        {"-0.000", true, 0, false, false, true},
        {"1000", true, 4, false, false, false},
        {"NAN", true, 0, false, true, false},
        {"-Infinity", true, 0, false, true, false},
        {"2,5", false, 0, false, false, false},
        {" 2", false, 0, false, false, false},
        {"+2", false, 0, false, false, false},
        {".5", false, 0, false, false, false},
        {"1e", false, 0, false, false, false},
        {"12:00:00 AM", false, 0, false, false, false},
        {"1/1/2000", false, 0, false, false, false},
        {"", false, 0, false, false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        const CNumberForm form = ExamineCNumber(c.text, std::strlen(c.text));
        EXPECT_EQ(form.matches, c.matches);
        // The other fields are not looked at for a text that does not match; the zeros in those
        // rows only fill the struct.
        if (!c.matches)
            continue;
        EXPECT_EQ(form.significantDigits, c.significantDigits);
        EXPECT_EQ(form.lowerCaseExponent, c.lowerCaseExponent);
        EXPECT_EQ(form.special, c.special);
        EXPECT_EQ(form.negativeZero, c.negativeZero);
    }
    double d = 5;
    // 1e999 is well formed but beyond the range of a double, and "2.5x" has a character left over.
    // Neither touches d.
    EXPECT_FALSE(ParseCDouble("1e999", 5, &d));
    EXPECT_FALSE(ParseCDouble("2.5x", 4, &d));
    EXPECT_EQ(d, 5);
}

}  // namespace
