#include <gtest/gtest.h>

#include <string>

#include "common/other_thread.h"
#include "trace/event_text.h"
#include "trace/value_text.h"
#include "trace_test_support.h"

namespace {

using trace_test::TraceTest;

class EventTextTest : public TraceTest {};

// A DVD_TIMECODE of BCD digits: hour units in bits 0-3 up to frame tens in bits 28-29.
LONG_PTR Timecode(int h, int m, int s, int frames) {
    // Each decimal digit gets its own four bits. Timecode(1, 23, 45, 12) gives 0x12452301: hours
    // 01 in the lowest byte, then minutes 23, seconds 45 and frames 12 in the highest.
    return (LONG_PTR)((h % 10) | (h / 10) << 4 | (m % 10) << 8 | (m / 10) << 12 | (s % 10) << 16 |
                      (s / 10) << 20 | (frames % 10) << 24 | (frames / 10) << 28);
}

TEST_F(EventTextTest, Events) {
    TraceFlags |= TRACE_ENABLED;  // MsToText names times only while tracing
    struct Case {
        const char* name;
        long code;
        LONG_PTR p1, p2;
        // A std::string, since some rows are joined at run time: -1 in a LONG_PTR shows as eight F
        // digits in a 32-bit build and as sixteen in a 64-bit one.
        std::string text;
    };
    // 01:23:45 and 12 frames: 12 / 25 s = 480 ms, 12 / 30 s = 400 ms; 5025 s in all.
    const Case kCases[] = {
        {"video size: width low, height high", 0x0A, (480 << 16) | 640, 0,
         "(EC_VIDEO_SIZE_CHANGED, 640 x 480)"},
        {"render device 2", 0x53, 2, 0, "(EC_VMR_RENDERDEVICE_SET, VMR_RENDER_DEVICE_VIDMEM)"},
        {"render device 3", 0x53, 3, 0, "(EC_VMR_RENDERDEVICE_SET, Unknown device (3))"},
        {"domain title", 0x101, 4, 0, "(EC_DVD_DOMAIN_CHANGE, DVD_DOMAIN_Title)"},
        {"DVD time at 25 fps", 0x10B, Timecode(1, 23, 45, 12), 0,
         std::string("(EC_DVD_CURRENT_TIME, 01:23:45.480[") + "5025.480s" + "])"},
        {"DVD time at 30 fps", 0x10B, Timecode(1, 23, 45, 12), 1,
         std::string("(EC_DVD_CURRENT_TIME, 01:23:45.400[") + "5025.400s" + "])"},
        {"complete", 1, 0x10, -1,
         "(EC_COMPLETE, 0x00000010[16], 0xFFFFFFFF" +
             std::string(sizeof(LONG_PTR) == 8 ? "FFFFFFFF" : "") + "[-1])"},
        {"unnamed code", 0x1234, 1, 2, "(0x00001234, 0x00000001[1], 0x00000002[2])"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(c.text, EventToText(c.code, c.p1, c.p2)) << c.name;
    }
}

TEST_F(EventTextTest, CodesAndDomains) {
    struct Case {
        long code;
        const char* text;
    };
    // Codes without a name, such as 0x11C just after the named 0x11B, must come back as eight hex
    // digits, and so must a negative code.
    const Case kCases[] = {
        {0x01, "EC_COMPLETE"},
        {0x03, "EC_ERRORABORT"},
        {0x0D, "EC_CLOCK_CHANGED"},
        {0x0F, "0x0000000F"},
        {0x24, "EC_STEP_COMPLETE"},
        {0x45, "EC_ERRORABORTEX"},
        {0x55, "EC_VMR_RECONNECTION_FAILED"},
        {0x101, "EC_DVD_DOMAIN_CHANGE"},
        {0x11B, "EC_DVD_KARAOKE_MODE"},
        {0x11C, "0x0000011C"},
        {-1, "0xFFFFFFFF"},
    };
    for (const Case& c : kCases) {
        EXPECT_STREQ(c.text, EventCodeToText(c.code)) << c.code;
    }
    EXPECT_STREQ("DVD_DOMAIN_FirstPlay", DvdDomainToText(1));
    EXPECT_STREQ("DVD_DOMAIN_Stop", DvdDomainToText(5));
    // Only 1 to 5 are domains here, so the values on either side are shown in decimal.
    EXPECT_STREQ("Unknown domain (0)", DvdDomainToText(0));
    EXPECT_STREQ("Unknown domain (6)", DvdDomainToText(6));
}

// A thread's texts stay its own while another thread names events, codes and domains.
TEST_F(EventTextTest, TextsArePerThread) {
    TraceFlags |= TRACE_ENABLED;
    const char* event = EventToText(0x10B, Timecode(1, 23, 45, 12), 0);
    const char* code = EventCodeToText(0x1234);
    const char* domain = DvdDomainToText(9);
    vt_test::RunOnAnotherThread([] {
        EventToText(0x53, 7, 0);
        EventToText(0x0A, (576 << 16) | 720, 0);
        EventCodeToText(0x4321);
        DvdDomainToText(0);
    });
    EXPECT_STREQ("(EC_DVD_CURRENT_TIME, 01:23:45.480[5025.480s])", event);
    EXPECT_STREQ("0x00001234", code);
    EXPECT_STREQ("Unknown domain (9)", domain);
}

}  // namespace
