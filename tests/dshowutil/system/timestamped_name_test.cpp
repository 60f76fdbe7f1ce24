/*
 * Checks the text that two helpers produce against Windows' own answers. A generated name is
 * parsed back and must lie between two local clock readings, and FormatGuid must match
 * StringFromGUID2 once that text is narrowed.
 */
#include <gtest/gtest.h>

#include <objbase.h>

#include <cstdio>

#include "dshowutil/media/guid_text.h"
#include "dshowutil/system/timestamped_name.h"
#include "platform/dshow_guids.h"

namespace {

TEST(TimestampedNameTest, CarriesTheLocalTime) {
    SYSTEMTIME before, after;
    GetLocalTime(&before);
    const char* name = MakeTimestampedName("cap_", ".avi");
    GetLocalTime(&after);
    int h, m, s, ms;
    char suffix[8] = {};
    // Five conversions must succeed: four numbers and the suffix, whose width of 7 leaves room for
    // the terminator in suffix[8].
    ASSERT_EQ(5, std::sscanf(name, "cap_%2d_%2d_%2d_%3d%7s", &h, &m, &s, &ms, suffix)) << name;
    EXPECT_STREQ(".avi", suffix);
    // Milliseconds since midnight make the times comparable: 01:02:03.004 becomes 3723004.
    int at = ((h * 60 + m) * 60 + s) * 1000 + ms;
    int from =
        ((before.wHour * 60 + before.wMinute) * 60 + before.wSecond) * 1000 + before.wMilliseconds;
    int to = ((after.wHour * 60 + after.wMinute) * 60 + after.wSecond) * 1000 + after.wMilliseconds;
    EXPECT_TRUE(at >= from && at <= to) << name;  // a run across midnight fails here, once
    const char* names[4] = {name};
    for (int i = 1; i < 4; ++i) {
        names[i] = MakeTimestampedName("a", "b");
        EXPECT_NE(names[i - 1], names[i]);
    }
    // The fifth call returns the first pointer again, so a name must be used or copied before four
    // further calls.
    EXPECT_EQ(name, MakeTimestampedName("a", "b"));
}

TEST(TimestampedNameTest, GuidTextAsStringFromGUID2WritesIt) {
    const GUID kGuids[] = {MEDIASUBTYPE_YUY2,
                           FORMAT_VideoInfo2,
                           {0xFFFFFFFF, 0xFFFF, 0x0001, {0, 1, 2, 3, 0xFC, 0xFD, 0xFE, 0xFF}}};
    for (const GUID& g : kGuids) {
        WCHAR wide[kGuidTextSize];
        // The returned length includes the terminator, so equality means the text exactly fills
        // the buffer.
        ASSERT_EQ(kGuidTextSize, StringFromGUID2(g, wide, kGuidTextSize));
        char narrow[kGuidTextSize];
        WideCharToMultiByte(CP_ACP, 0, wide, -1, narrow, sizeof(narrow), nullptr, nullptr);
        char ours[kGuidTextSize];
        FormatGuid(ours, &g);
        EXPECT_STREQ(narrow, ours);
    }
}

}  // namespace
