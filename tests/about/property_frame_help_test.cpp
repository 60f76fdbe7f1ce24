// F1 in the system's own property frame (OleCreatePropertyFrame, under Xvfb), as a graph
// editor shows the filter's About page: the key is pressed for real, with the focus where
// the frame first puts it, and on the page's own controls. The frame makes the page
// through COM; a class object of this module answers it, so that the page's lookup is
// this module's and its shell calls are recorded.
#include <gtest/gtest.h>
#include <objbase.h>
#include <olectl.h>

#include <string>
#include <vector>

#include "about/about_properties.h"
#include "about/about_resources.h"
#include "about/registered_filter_name.h"
#include "about/shell_recorder.h"
#include "baseclasses/class_factory.h"
#include "baseclasses/com_ptr.h"
#include "multimedia/dshowflt/h265/transcoder/filter_factory.h"
#include "multimedia/dshowflt/h265/transcoder/transcoder_clsids.h"

namespace about_test {
namespace {

constexpr char kWebHelp[] =
    "https://help.vorntech.example/help/sdk/v22/multimedia/filters/Vorn-H265-Transcoder.html";
constexpr UINT kStepMs = 100;
// Steps before the frame is given up on and closed.
constexpr int kMaxSteps = 100;

const CFactoryTemplate kAboutRow = {L"About Vorn H265 Transcoder", &CLSID_H265TranscoderAbout,
                                    CAboutProperties::CreateInstance, nullptr, nullptr};

// The About page's class answered by this module while it lives.
class AboutClassInThisModule {
public:
    AboutClassInThisModule() {
        VtComPtr<IClassFactory> factory;
        (new CClassFactory(&kAboutRow))
            ->NonDelegatingQueryInterface(IID_IClassFactory, factory.OutVoid());
        hr = CoRegisterClassObject(CLSID_H265TranscoderAbout, factory.Get(), CLSCTX_INPROC_SERVER,
                                   REGCLS_MULTIPLEUSE, &m_cookie);
    }
    ~AboutClassInThisModule() {
        if (SUCCEEDED(hr))
            CoRevokeClassObject(m_cookie);
    }
    HRESULT hr;

private:
    DWORD m_cookie = 0;
};

std::string ClassOf(HWND hwnd) {
    char name[64] = {};
    GetClassNameA(hwnd, name, sizeof(name));
    return name;
}

void PressF1() {
    INPUT keys[2] = {};
    keys[0].type = INPUT_KEYBOARD;
    keys[0].ki.wVk = VK_F1;
    keys[1] = keys[0];
    keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, keys, sizeof(INPUT));
}

// One press of F1 with the focus on a window picked in the frame, and what the lookup did.
struct Press {
    // Picks the window to hold the focus, given the frame and the page; null: leave the
    // focus where it is.
    HWND (*focus)(HWND frame, HWND page);
    std::string focusClass;
    bool focusInPage = false;
    bool foreground = false;
    std::vector<UiCall> calls;
};

struct FrameRun {
    std::vector<Press> presses;
    ShellRecorder* shell = nullptr;
    int step = 0;
    size_t pressed = 0;  // presses made so far; the last one's calls are still to come
    HWND frame = nullptr;
};

FrameRun* g_run = nullptr;

BOOL CALLBACK FindFrame(HWND hwnd, LPARAM) {
    if (IsWindowVisible(hwnd) && GetWindow(hwnd, GW_OWNER) == nullptr) {
        g_run->frame = hwnd;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK FindPage(HWND hwnd, LPARAM found) {
    if (GetDlgItem(hwnd, IDC_ABOUT_NAME) != nullptr && IsWindowVisible(hwnd)) {
        *reinterpret_cast<HWND*>(found) = hwnd;
        return FALSE;
    }
    return TRUE;
}

void CloseFrame(UINT_PTR timer) {
    KillTimer(nullptr, timer);
    if (g_run->frame)
        PostMessageW(g_run->frame, WM_COMMAND, IDCANCEL, 0);
}

// The frame runs its own modal loop on this thread; each step comes from a thread timer.
// A step takes the calls of the press before it, which has been through the frame's loop
// by then, and makes the next press.
void CALLBACK Step(HWND, UINT, UINT_PTR timer, DWORD) {
    FrameRun& run = *g_run;
    if (++run.step > kMaxSteps)
        return CloseFrame(timer);
    if (!run.frame)
        EnumThreadWindows(GetCurrentThreadId(), FindFrame, 0);
    HWND page = nullptr;
    if (run.frame)
        EnumChildWindows(run.frame, FindPage, reinterpret_cast<LPARAM>(&page));
    if (!page)
        return;
    if (run.pressed > 0) {
        run.presses[run.pressed - 1].calls = run.shell->Calls();
        run.shell->Clear();
    }
    if (run.pressed == run.presses.size())
        return CloseFrame(timer);
    Press& press = run.presses[run.pressed++];
    if (press.focus) {
        HWND target = press.focus(run.frame, page);
        if (target)
            SetFocus(target);
    }
    HWND focus = GetFocus();
    press.focusClass = ClassOf(focus);
    press.focusInPage = focus == page || IsChild(page, focus);
    press.foreground = GetForegroundWindow() == run.frame;
    PressF1();
}

class PropertyFrameHelpTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        ASSERT_EQ(S_OK, CreateH265TranscoderFilter(m_filter.Out()));
        m_name = new RegisteredFilterName(m_filter.Get());
    }
    void TearDown() override {
        delete m_name;
        m_filter.Reset();
        CoUninitialize();
    }

    // Shows the frame with the About page, makes the presses once the page is up, and
    // closes it.
    std::vector<Press> ShowAndPress(const std::vector<Press>& presses) {
        AboutClassInThisModule about;
        EXPECT_EQ(S_OK, about.hr);
        ShellRecorder shell;
        FrameRun run;
        run.presses = presses;
        run.shell = &shell;
        g_run = &run;
        UINT_PTR timer = SetTimer(nullptr, 0, kStepMs, Step);
        IUnknown* object = m_filter.Get();
        CLSID page = CLSID_H265TranscoderAbout;
        EXPECT_EQ(S_OK, OleCreatePropertyFrame(nullptr, 0, 0, L"Vorn H265 Transcoder", 1, &object,
                                               1, &page, GetUserDefaultLCID(), 0, nullptr));
        KillTimer(nullptr, timer);
        g_run = nullptr;
        EXPECT_EQ(presses.size(), run.pressed) << "the About page never showed";
        return run.presses;
    }

    VtComPtr<IBaseFilter> m_filter;
    RegisteredFilterName* m_name = nullptr;
};

// The frame starts with the focus on one of its own buttons, outside the page: F1 there
// runs the lookup as it does on the page's own controls.
TEST_F(PropertyFrameHelpTest, F1RunsTheLookupWhereverTheFocusIs) {
    const std::vector<Press> presses = ShowAndPress({
        {nullptr},
        {[](HWND, HWND page) { return GetDlgItem(page, IDC_ABOUT_NAME); }},
        {[](HWND frame, HWND) { return GetDlgItem(frame, IDCANCEL); }},
    });
    ASSERT_EQ(3u, presses.size());
    EXPECT_EQ("Button", presses[0].focusClass) << "where the frame puts the focus";
    EXPECT_FALSE(presses[0].focusInPage);
    EXPECT_TRUE(presses[1].focusInPage);
    EXPECT_EQ("Button", presses[2].focusClass);
    EXPECT_FALSE(presses[2].focusInPage);
    for (size_t i = 0; i < presses.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(presses[i].foreground) << "the frame did not have the keyboard";
        EXPECT_EQ(1u, presses[i].calls.size()) << "F1 with the focus on " << presses[i].focusClass;
        if (presses[i].calls.empty())
            continue;
        EXPECT_EQ("shell", presses[i].calls[0].opener);
        EXPECT_EQ(kWebHelp, presses[i].calls[0].target);
    }
}

}  // namespace
}  // namespace about_test
