// F1 in a property frame: subclassing for help, the record in the frame's user data, and
// putting back the window procedure and user data exactly, in ANSI and Unicode frames.
#include "about/frame_help.h"

#include <gtest/gtest.h>

#include <cstring>

#include "about/help_fixture.h"
#include "about/shell_recorder.h"

namespace about_test {
namespace {

// An application-range message that the default window procedure leaves unanswered with 0, so
// getting kProbeAnswer back proves that the frame's own procedure was reached.
constexpr UINT kProbe = WM_APP + 7;
constexpr LRESULT kProbeAnswer = 0x5150;
// Not a pointer: a frame's owner may keep any value in its user data.
constexpr LONG_PTR kOwnerData = 0x1234;

// Shared by both frame procedures, because a plain callback has no test object to count in. It
// keeps its value between tests, so a test sets it to 0 before sending.
int g_framesHelpMessages = 0;

LRESULT CALLBACK FrameProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kProbe)
        return kProbeAnswer;
    if (msg == WM_HELP)
        g_framesHelpMessages++;
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// The wide twin must stay paired with RegisterClassW and DefWindowProcW: registration through the
// W call is what makes the window a Unicode one.
LRESULT CALLBACK FrameProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kProbe)
        return kProbeAnswer;
    if (msg == WM_HELP)
        g_framesHelpMessages++;
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A frame window with one child standing for the page; or, nested, with the page inside
// a child window of the frame, as a property frame holds its pages.
class TestFrame {
public:
    explicit TestFrame(bool unicode, bool nested = false) : m_unicode(unicode) {
        HINSTANCE instance = GetModuleHandleW(nullptr);
        if (unicode) {
            WNDCLASSW wc = {};
            wc.lpfnWndProc = FrameProcW;
            wc.hInstance = instance;
            wc.lpszClassName = L"AboutTestFrameW";
            RegisterClassW(&wc);
            m_frame = CreateWindowW(L"AboutTestFrameW", L"frame", WS_OVERLAPPEDWINDOW, 0, 0, 200,
                                    200, nullptr, nullptr, instance, nullptr);
        } else {
            WNDCLASSA wc = {};
            wc.lpfnWndProc = FrameProcA;
            wc.hInstance = instance;
            wc.lpszClassName = "AboutTestFrameA";
            RegisterClassA(&wc);
            m_frame = CreateWindowA("AboutTestFrameA", "frame", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200,
                                    nullptr, nullptr, instance, nullptr);
        }
        if (nested) {
            m_middle = CreateWindowA("Static", "pages", WS_CHILD, 0, 0, 50, 50, m_frame, nullptr,
                                     instance, nullptr);
        }
        m_page = CreateWindowA("Static", "page", WS_CHILD, 0, 0, 10, 10,
                               m_middle ? m_middle : m_frame, nullptr, instance, nullptr);
        SetWindowLongPtrA(m_frame, GWLP_USERDATA, kOwnerData);
    }
    ~TestFrame() { DestroyWindow(m_frame); }
    HWND frame() const { return m_frame; }
    HWND page() const { return m_page; }
    HWND middle() const { return m_middle; }
    LONG_PTR Proc() const {
        return m_unicode ? GetWindowLongPtrW(m_frame, GWLP_WNDPROC)
                         : GetWindowLongPtrA(m_frame, GWLP_WNDPROC);
    }
    bool unicode() const { return m_unicode; }

private:
    bool m_unicode;
    HWND m_frame = nullptr;
    HWND m_middle = nullptr;
    HWND m_page = nullptr;
};

TEST(FrameHelp, SubclassAndRestoreExactly) {
    for (bool unicode : {false, true}) {
        SCOPED_TRACE(unicode ? "Unicode frame" : "ANSI frame");
        TestFrame frame(unicode);
        ASSERT_NE(nullptr, frame.page());
        const LONG_PTR proc = frame.Proc();
        // Setting a window procedure through the A or W call also decides whether the window
        // counts as Unicode. The right address put back through the wrong call would still change
        // the frame, so this is compared as well.
        const BOOL wasUnicode = IsWindowUnicode(frame.frame());

        ASSERT_EQ(S_OK, SubclassFrameForHelp(frame.page(), "Vorn H265 Transcoder", FALSE));
        EXPECT_EQ(reinterpret_cast<LONG_PTR>(FrameHelpWndProc),
                  GetWindowLongPtrA(frame.frame(), GWLP_WNDPROC));
        auto* record =
            reinterpret_cast<HelpSubclassRecord*>(GetWindowLongPtrA(frame.frame(), GWLP_USERDATA));
        // Stops the test before the record is read if the user data is still the owner's 0x1234,
        // which cannot be dereferenced.
        ASSERT_NE(reinterpret_cast<HelpSubclassRecord*>(kOwnerData), record);
        // Compares the four bytes as they lie in memory, without a NUL, so the check does not
        // depend on byte order.
        EXPECT_EQ(0, std::memcmp(&record->marker, "VORN", 4));
        EXPECT_STREQ("Vorn H265 Transcoder", record->name);
        EXPECT_EQ(frame.page(), record->page);
        EXPECT_EQ(kOwnerData, record->previousUserData);
        EXPECT_FALSE(record->transform);
        // Other messages still reach the frame's own procedure.
        EXPECT_EQ(kProbeAnswer, SendMessageA(frame.frame(), kProbe, 0, 0));
        // One of these two sends differs from the frame's own character set in each round; both
        // must get through with the same answer.
        EXPECT_EQ(kProbeAnswer, SendMessageW(frame.frame(), kProbe, 0, 0));

        // A second subclassing changes nothing: the first record stays with its name.
        ASSERT_EQ(S_OK, SubclassFrameForHelp(frame.page(), "Other Name", TRUE));
        // A second record on top would have saved the first record as the previous user data, and
        // the single unsubclassing below could not bring back kOwnerData.
        EXPECT_EQ(reinterpret_cast<LONG_PTR>(record),
                  GetWindowLongPtrA(frame.frame(), GWLP_USERDATA));
        EXPECT_STREQ("Vorn H265 Transcoder", record->name);

        EXPECT_EQ(S_OK, UnsubclassFrameForHelp(frame.page()));
        EXPECT_EQ(proc, frame.Proc());
        EXPECT_EQ(wasUnicode, IsWindowUnicode(frame.frame()));
        EXPECT_EQ(kOwnerData, GetWindowLongPtrA(frame.frame(), GWLP_USERDATA));
        EXPECT_EQ(kProbeAnswer, SendMessageA(frame.frame(), kProbe, 0, 0));
        // Once restored there is nothing more to undo.
        EXPECT_EQ(S_OK, UnsubclassFrameForHelp(frame.page()));
        // During the repeated call the user data was 0x1234 again: not null, yet no record. The
        // call has to recognise that and leave both values alone.
        EXPECT_EQ(proc, frame.Proc());
        EXPECT_EQ(kOwnerData, GetWindowLongPtrA(frame.frame(), GWLP_USERDATA));
    }
}

TEST(FrameHelp, HelpMessageRunsTheLookup) {
    TestFrame frame(false);
    HelpFixture fixture;
    ShellRecorder shell;
    ASSERT_EQ(S_OK, SubclassFrameForHelp(frame.page(), "Vorn H265 Transcoder", FALSE));
    g_framesHelpMessages = 0;

    HELPINFO help = {};
    help.cbSize = sizeof(HELPINFO);
    // TRUE means the message was handled. It is expected here and again below, where no help is
    // found.
    EXPECT_EQ(TRUE, SendMessageA(frame.frame(), WM_HELP, 0, reinterpret_cast<LPARAM>(&help)));
    ASSERT_EQ(1u, shell.Calls().size());
    EXPECT_EQ(
        "https://help.vorntech.example/help/sdk/v22/multimedia/filters/Vorn-H265-Transcoder.html",
        shell.Calls()[0].target);

    // Web help refused and no help key: the lookup fails silently, the frame says so.
    shell.Clear();
    // Answers up to 32 count as failure. The fixture has deleted the help key, so after the
    // refused web call at index 0 the only other call is the frame's message box at index 1.
    shell.SetShellResult(2);
    EXPECT_EQ(TRUE, SendMessageA(frame.frame(), WM_HELP, 0, reinterpret_cast<LPARAM>(&help)));
    ASSERT_EQ(2u, shell.Calls().size());
    EXPECT_EQ("messagebox", shell.Calls()[1].opener);
    EXPECT_EQ("Can't find help file.", shell.Calls()[1].target);
    EXPECT_EQ("Vorn H265 Transcoder", shell.Calls()[1].caption);
    EXPECT_EQ(static_cast<UINT>(MB_OK), shell.Calls()[1].number);
    // The frame's own procedure never saw WM_HELP.
    EXPECT_EQ(0, g_framesHelpMessages);
    UnsubclassFrameForHelp(frame.page());
}

// F1 on the frame's own controls reaches only the frame: the record goes there, not on
// the window between the frame and the page.
TEST(FrameHelp, PageInsideAChildOfTheFrame) {
    TestFrame frame(false, true);
    ASSERT_NE(nullptr, frame.middle());
    const LONG_PTR proc = frame.Proc();
    const LONG_PTR middleProc = GetWindowLongPtrA(frame.middle(), GWLP_WNDPROC);
    const LONG_PTR middleData = GetWindowLongPtrA(frame.middle(), GWLP_USERDATA);
    ASSERT_EQ(S_OK, SubclassFrameForHelp(frame.page(), "Vorn H265 Transcoder", FALSE));
    EXPECT_EQ(reinterpret_cast<LONG_PTR>(FrameHelpWndProc),
              GetWindowLongPtrA(frame.frame(), GWLP_WNDPROC));
    EXPECT_EQ(middleProc, GetWindowLongPtrA(frame.middle(), GWLP_WNDPROC));
    EXPECT_EQ(middleData, GetWindowLongPtrA(frame.middle(), GWLP_USERDATA));

    ShellRecorder shell;
    g_framesHelpMessages = 0;
    HELPINFO help = {};
    help.cbSize = sizeof(HELPINFO);
    EXPECT_EQ(TRUE, SendMessageA(frame.frame(), WM_HELP, 0, reinterpret_cast<LPARAM>(&help)));
    ASSERT_EQ(1u, shell.Calls().size());
    EXPECT_EQ(0, g_framesHelpMessages);

    EXPECT_EQ(S_OK, UnsubclassFrameForHelp(frame.page()));
    EXPECT_EQ(proc, frame.Proc());
    EXPECT_EQ(kOwnerData, GetWindowLongPtrA(frame.frame(), GWLP_USERDATA));
}

// An unowned popup has no parent to subclass, so asking for it is an error, while undoing succeeds
// because there is nothing to undo, even for a null page.
TEST(FrameHelp, PageWithoutFrame) {
    HWND lonely = CreateWindowA("Static", "page", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    EXPECT_EQ(E_INVALIDARG, SubclassFrameForHelp(lonely, "x", FALSE));
    EXPECT_EQ(S_OK, UnsubclassFrameForHelp(lonely));
    EXPECT_EQ(S_OK, UnsubclassFrameForHelp(nullptr));
    DestroyWindow(lonely);
}

}  // namespace
}  // namespace about_test
