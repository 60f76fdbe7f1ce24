// Names of window messages, DllMain reasons, network events and filter states.
#include <gtest/gtest.h>

#include <cstring>

#include "trace/message_names.h"

namespace {

TEST(WindowMessageTable, AscendingDistinctAndEveryRowFound) {
    // The count is fixed here, so adding or removing a row means changing this number and, if an
    // end of the table moves, the two codes below.
    ASSERT_EQ(204, kWindowMessageNameCount);
    EXPECT_EQ(0x0000u, kWindowMessageNames[0].code);
    EXPECT_EQ(0x0312u, kWindowMessageNames[kWindowMessageNameCount - 1].code);
    for (int i = 0; i < kWindowMessageNameCount; i++) {
        const CodeName& row = kWindowMessageNames[i];
        ASSERT_NE(nullptr, row.text);
        EXPECT_TRUE(std::strncmp(row.text, "WM_", 3) == 0 || std::strncmp(row.text, "MN_", 3) == 0)
            << row.text;
        if (i > 0) {
            // Strictly less, so a repeated code fails as well as one out of order.
            EXPECT_LT(kWindowMessageNames[i - 1].code, row.code) << row.text;
        }
        // Compares addresses, not texts: the lookup must return this very row, which also shows
        // that no row is out of its reach.
        EXPECT_EQ(&row, FindCodeName(row.code, kWindowMessageNames, kWindowMessageNameCount))
            << row.text;
    }
}

struct MessageCase {
    const char* name;
    DWORD code;
    const char* expected;  // nullptr: no row
};

// Codes from WinUser.h.
const MessageCase kMessageCases[] = {
    {"first", 0x0000, "WM_NULL"},
    {"query open", 0x0013, "WM_QUERYOPEN"},
    {"one name of two (WM_SETTINGCHANGE)", 0x001A, "WM_WININICHANGE"},
    {"after WM_NCCREATE", 0x0082, "WM_NCDESTROY"},
    {"key down, not WM_KEYFIRST", 0x0100, "WM_KEYDOWN"},
    {"IME composition, not WM_IME_KEYLAST", 0x010F, "WM_IME_COMPOSITION"},
    {"menu handle", 0x01E1, "MN_GETHMENU"},
    {"mouse move, not WM_MOUSEFIRST", 0x0200, "WM_MOUSEMOVE"},
    {"mouse leave", 0x02A3, "WM_MOUSELEAVE"},
    {"last", 0x0312, "WM_HOTKEY"},
    {"no message 0x0004", 0x0004, nullptr},
    {"user range", 0x0400, nullptr},
};

// The table has one name per code. Where the Windows headers give two names to one value, these
// cases pin which of them is shown.
TEST(WindowMessageTable, KnownCodes) {
    for (const MessageCase& c : kMessageCases) {
        const CodeName* row = FindCodeName(c.code, kWindowMessageNames, kWindowMessageNameCount);
        if (!c.expected) {
            EXPECT_EQ(nullptr, row) << c.name;
            continue;
        }
        // An ASSERT, because the next check reads through the pointer. A missing row ends the test
        // here instead of crashing it.
        ASSERT_NE(nullptr, row) << c.name;
        EXPECT_STREQ(c.expected, row->text) << c.name;
    }
}

struct ReasonCase {
    DWORD reason;
    const char* expected;
};

// Any reason above 3 gives the same fixed word, without its number.
TEST(DiagnosticNames, DllReasons) {
    const ReasonCase kCases[] = {
        {0, "DLL_PROCESS_DETACH"},
        {1, "DLL_PROCESS_ATTACH"},
        {2, "DLL_THREAD_ATTACH"},
        {3, "DLL_THREAD_DETACH"},
        {4, "Unknown"},
        {0xFFFFFFFF, "Unknown"},
    };
    for (const ReasonCase& c : kCases)
        EXPECT_STREQ(c.expected, DllReasonToText(c.reason)) << c.reason;
}

struct EventsCase {
    const char* name;
    // Signed, so -1 stands for all 32 bits set.
    LONG events;
    const char* expected;
};

// FD_READ 0x01, FD_WRITE 0x02, FD_OOB 0x04, FD_ACCEPT 0x08, FD_CONNECT 0x10, FD_CLOSE 0x20.
const EventsCase kEventsCases[] = {
    {"none", 0, "0x00000000"},
    {"read", 0x01, "FD_READ"},
    {"read write connect close", 0x33, "FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE"},
    {"named order, not bit order", 0x3F,
     "FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE | FD_OOB | FD_ACCEPT"},
    {"read and a bit without a name", 0x41, "FD_READ | 0x00000040"},
    {"only bits without a name", 0x300, "0x00000300"},
    {"every bit", -1,
     "FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE | FD_OOB | FD_ACCEPT | 0xFFFFFFC0"},
};

// Named bits come first, joined by " | ", and what remains follows as one hex number. For 0x41
// that is FD_READ and then 0x41 - 0x01 = 0x40; for -1 the six names take 0x3F and leave
// 0xFFFFFFC0. With no named bit, even for zero, the number stands alone.
TEST(DiagnosticNames, NetworkEvents) {
    for (const EventsCase& c : kEventsCases)
        EXPECT_STREQ(c.expected, NetEventsToText(c.events)) << c.name;
}

TEST(DiagnosticNames, NetworkEventTextsRotateOverFour) {
    // The pointer is kept without a copy, and the text behind it must survive three more calls.
    // That lets one trace statement hold four such texts at once; a caller that needs one for
    // longer should copy it.
    const char* first = NetEventsToText(0x01);
    NetEventsToText(0x02);
    NetEventsToText(0x04);
    NetEventsToText(0x08);
    EXPECT_STREQ("FD_READ", first);
}

TEST(DiagnosticNames, FilterStates) {
    EXPECT_STREQ("Stopped", FilterStateToText(0));
    EXPECT_STREQ("Paused", FilterStateToText(1));
    EXPECT_STREQ("Running", FilterStateToText(2));
    EXPECT_STREQ("Unknown (3)", FilterStateToText(3));
    // The smallest int is written as a subtraction because 2147483648 itself does not fit an int.
    EXPECT_STREQ("Unknown (-2147483648)", FilterStateToText(-2147483647 - 1));
}

}  // namespace
