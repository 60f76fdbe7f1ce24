// Times, sizes and 64-bit numbers as text.
#include <gtest/gtest.h>

#include <string>

#include "common/other_thread.h"
#include "trace/value_text.h"
#include "trace_test_support.h"

namespace {

using trace_test::TraceTest;

// SetUp restores the initial flags before each test, so a test here may change TraceFlags freely.
class ValueTextTest : public TraceTest {};

struct Case {
    const char* name;
    LONGLONG value;
    const char* expected;
};

// From a magnitude of 1000 on, the text turns to seconds with three decimals, for both signs: -999
// stays in ms, -1000 is -1.000s.
const Case kMsCases[] = {
    {"zero", 0, "0ms"},
    {"just under a second", 999, "999ms"},
    {"one second", 1000, "1.000s"},
    {"a second and a half", 1500, "1.500s"},
    {"negative under a second", -500, "-500ms"},
    {"just above minus a second", -999, "-999ms"},
    {"minus one second", -1000, "-1.000s"},
    {"minus a second and a half", -1500, "-1.500s"},
    // 90061001 ms = 90061 s and 1 ms.
    {"a day and more", 90061001, "90061.001s"},
};

TEST_F(ValueTextTest, MsToTextByRange) {
    TraceFlags |= TRACE_ENABLED;
    for (const Case& c : kMsCases)
        EXPECT_STREQ(c.expected, MsToText(c.value)) << c.name;
}

TEST_F(ValueTextTest, MsToTextIsEmptyWhileTracingIsOff) {
    TraceFlags &= ~TRACE_ENABLED;
    EXPECT_STREQ("", MsToText(1500));
}

TEST_F(ValueTextTest, MsToTextKeepsSixteenTextsAlive) {
    TraceFlags |= TRACE_ENABLED;
    const char* first = MsToText(1);
    // The first text and the calls for 2 to 16 take sixteen buffers, so the call for 17 writes
    // where first points.
    for (int i = 2; i <= 16; i++)
        MsToText(i);
    EXPECT_STREQ("1ms", first) << "fifteen calls later the first text is intact";
    MsToText(17);
    EXPECT_STREQ("17ms", first) << "the sixteenth call after it reuses its buffer";
}

// The sixteen texts are the calling thread's: another thread's calls leave them alone.
TEST_F(ValueTextTest, MsToTextBuffersArePerThread) {
    TraceFlags |= TRACE_ENABLED;
    const char* mine = MsToText(1500);
    vt_test::RunOnAnotherThread([] {
        for (int i = 1; i <= 16; i++)
            MsToText(i);
    });
    EXPECT_STREQ("1.500s", mine);
}

constexpr LONGLONG kMax = 0x7FFFFFFFFFFFFFFFLL;
// The literal 9223372036854775808 would not fit a LONGLONG before the minus applies, hence the
// subtraction.
constexpr LONGLONG kMin = -kMax - 1;  // -2^63

// MAX_INT64 and MIN_INT64 are expected for kMax and -kMax themselves, while the other names cover
// ranges. So -2^63, one below -kMax, gets the range text.
const Case kSentinelCases[] = {
    {"max", kMax, "MAX_INT64"},
    {"max/2", 0x3FFFFFFFFFFFFFFFLL, "MAX_INT64/2+"},
    {"above max/2", 0x4000000000000000LL, "MAX_INT64/2+"},
    {"max/4", 0x1FFFFFFFFFFFFFFFLL, "MAX_INT64/4+"},
    {"-max", -kMax, "MIN_INT64"},
    {"-max/2", -0x3FFFFFFFFFFFFFFFLL, "MIN_INT64/2-"},
    {"-2^63", kMin, "MIN_INT64/2-"},
};

TEST_F(ValueTextTest, SizeSentinelsInBothModes) {
    for (DWORD exact : {DWORD{TRACE_EXACT_SIZES}, DWORD{0}}) {
        // The bit is cleared first, so an exact of 0 really selects scaled mode; these names must
        // not depend on the mode.
        TraceFlags = (TraceFlags & ~TRACE_EXACT_SIZES) | exact;
        for (const Case& c : kSentinelCases)
            EXPECT_STREQ(c.expected, SizeToText(c.value)) << c.name << " exact=" << exact;
    }
}

// At most three groups of three digits are split off the end, and whatever is left stands in
// front. 0x1FFFFFFFFFFFFFFE is one below the MAX_INT64/4+ range, so it still comes out as digits.
const Case kExactCases[] = {
    {"small", 999, "999"},
    {"zero", 0, "0"},
    {"small negative", -999, "-999"},
    {"thousand", 1000, "1 000"},
    {"negative thousands", -1234, "-1 234"},
    {"millions", 1234567, "1 234 567"},
    {"billions", 1234567890, "1 234 567 890"},
    // 0x1FFFFFFFFFFFFFFE = 2305843009213693950: the first group takes the rest.
    {"first group unpadded and long", 0x1FFFFFFFFFFFFFFELL, "2305843009 213 693 950"},
    {"inner groups padded", 1002003, "1 002 003"},
};

TEST_F(ValueTextTest, ExactSizesInDigitGroups) {
    ASSERT_TRUE(TraceFlags & TRACE_EXACT_SIZES) << "the initial state";
    for (const Case& c : kExactCases)
        EXPECT_STREQ(c.expected, SizeToText(c.value)) << c.name;
}

// Divisions drop the remainder, and MB are worked out from whole KB: 1024000 / 1024 = 1000 KB, and
// 1000 / 1024 gives 0.976MB. The negative limits are not the positive ones mirrored: -10000 is
// still bytes, and KB last down to -1048576.
const Case kScaledCases[] = {
    {"bytes below the KB threshold", 9999, "9999 bytes"},
    {"KB threshold", 10000, "9KB"},  // 10000 / 1024 = 9
    {"last KB", 1023999, "999KB"},
    {"MB threshold", 1024000, "0.976MB"},  // 1000 KB = 1000/1024 MB
    {"two MB", 2097152, "2.000MB"},
    {"a MB and a half", 1572864, "1.500MB"},
    {"negative bytes at the threshold", -10000, "-10000 bytes"},
    {"negative KB", -10001, "-9KB"},
    {"negative KB at a MB", -1048576, "-1024KB"},
    {"negative MB", -1048577, "-1.000MB"},
    {"negative MB and a half", -1572864, "-1.500MB"},
};

TEST_F(ValueTextTest, ScaledSizesAtEachThreshold) {
    TraceFlags &= ~TRACE_EXACT_SIZES;
    for (const Case& c : kScaledCases)
        EXPECT_STREQ(c.expected, SizeToText(c.value)) << c.name;
}

TEST_F(ValueTextTest, SizeBufferMovesOnForFixedTexts) {
    const char* first = SizeToText(1);
    // A fixed text uses up a buffer turn too: one call and these seven fill eight buffers, so the
    // next call is back at the first.
    for (int i = 0; i < 7; i++)
        SizeToText(kMax);
    EXPECT_STREQ("1", first) << "seven fixed texts later the first is intact";
    SizeToText(2);
    EXPECT_STREQ("2", first) << "the eighth call after it reuses its buffer";
}

TEST(NumberText, SixtyFourBitLimits) {
    EXPECT_STREQ("-9223372036854775808", Int64ToText(kMin));
    EXPECT_STREQ("9223372036854775807", Int64ToText(kMax));
    EXPECT_STREQ("18446744073709551615", UInt64ToText(~0ULL));
    EXPECT_STREQ("0", UInt64ToText(0));
    EXPECT_STREQ("-1.500000", DoubleToText(-1.5));
}

TEST(NumberText, HugeDoubleIsCutAtItsBuffer) {
    // 1e300 has 301 digits before the point: the text keeps the first 99.
    std::string text = DoubleToText(1e300);
    EXPECT_EQ(99u, text.size());
    // A double holds 1e300 to about sixteen significant digits, so later digits need not be zero
    // and only the first ten are compared.
    EXPECT_EQ("1000000000", text.substr(0, 10));
}

// Three further calls must leave the first text alone; what a fourth does to it is not checked
// here.
TEST(NumberText, FourTextsStayValid) {
    const char* first = Int64ToText(-7);
    Int64ToText(1);
    Int64ToText(2);
    Int64ToText(3);
    EXPECT_STREQ("-7", first);
}

}  // namespace
