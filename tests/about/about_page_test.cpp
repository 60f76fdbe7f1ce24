// The About page in a real window (under Xvfb): made directly and through COM, connected
// to the filter, activated into a parent window of the test's own; its controls, page
// information, link, help and colours.
#include "about/about_properties.h"

#include <gtest/gtest.h>
#include <uuids.h>

#include <string>
#include <vector>

#include "about/about_resources.h"
#include "about/help_fixture.h"
#include "about/registered_filter_name.h"
#include "about/shell_recorder.h"
#include "baseclasses/com_ptr.h"
#include "common/import_patch.h"
#include "multimedia/dshowflt/h265/transcoder/filter_factory.h"
#include "multimedia/dshowflt/h265/transcoder/transcoder_clsids.h"

namespace about_test {
namespace {

// The expected link for kFilterName: the blanks are folded to '-', and the folded name appears
// twice, as campaign and as origin.
constexpr char kFilterLink[] =
    "https://www.vorntech.example/?utm_source=vt-h265&utm_medium=about_dialog"
    "&utm_campaign=Vorn-H265-Transcoder&SrcOrigin=Vorn-H265-Transcoder";
constexpr char kWebHelp[] =
    "https://help.vorntech.example/help/sdk/v22/multimedia/filters/Vorn-H265-Transcoder.html";

// Adds nothing to the default handling, so anything more the parent does in a test comes from the
// page that has subclassed it.
LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A visible top-level window standing for the property frame.
HWND MakeParent() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = ParentProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = L"AboutTestParent";
    RegisterClassW(&wc);
    // Visible from the start, because IsWindowVisible on the page also asks for visible ancestors.
    // The size leaves room for the page, whose far corner is at 370, 250 in client coordinates.
    HWND parent = CreateWindowW(L"AboutTestParent", L"About test", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                20, 20, 480, 320, nullptr, nullptr, wc.hInstance, nullptr);
    UpdateWindow(parent);
    return parent;
}

// Runs the thread's message loop for about ms milliseconds, and at least one round even for 0. The
// signed difference survives the wrap of the tick count: started at 0xFFFFFFF0 with 32 ms, end is
// 0x10, and the first difference is still 32.
void Pump(DWORD ms) {
    DWORD end = GetTickCount() + ms;
    do {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(5);
    } while (static_cast<LONG>(end - GetTickCount()) > 0);
}

// The zeroed buffer makes a missing control read as "". Longer texts are cut to 299 characters.
// Returning a std::string lets EXPECT_EQ compare characters and not addresses.
std::string ControlText(HWND page, int id) {
    char text[300] = {};
    GetDlgItemTextA(page, id, text, sizeof(text));
    return text;
}

// Makes the page by a direct call, without the registry or a class object. The query takes the
// reference that the returned pointer owns. On failure the pointer comes back empty, and SetUp
// stops the test there.
VtComPtr<IPropertyPage> MakePage() {
    HRESULT hr = S_OK;
    CUnknown* object = CAboutProperties::CreateInstance(nullptr, &hr);
    VtComPtr<IPropertyPage> page;
    EXPECT_EQ(S_OK, hr);
    if (object)
        object->NonDelegatingQueryInterface(IID_IPropertyPage, page.OutVoid());
    return page;
}

// Each test gets its own COM initialisation, filter and page, but the parent window is shared by
// the whole suite. A test must therefore leave the parent without children and with its own window
// procedure, or the next test starts from the wrong state.
class AboutPageTest : public ::testing::Test {
protected:
    // One parent for all: destroying a top-level window costs Wine seconds.
    static void SetUpTestSuite() { s_parent = MakeParent(); }
    static void TearDownTestSuite() {
        DestroyWindow(s_parent);
        s_parent = nullptr;
    }

    void SetUp() override {
        // SUCCEEDED also accepts S_FALSE, the answer when COM is already initialised on this
        // thread. Either way the CoUninitialize in TearDown balances this call.
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        ASSERT_EQ(S_OK, CreateH265TranscoderFilter(m_filter.Out()));
        // Made after the filter, whose class id it reads, and before any page is connected, so
        // that the name can be looked up by then.
        m_name = new RegisteredFilterName(m_filter.Get());
        m_parent = s_parent;
        ASSERT_NE(nullptr, m_parent);
        m_page = MakePage();
        ASSERT_TRUE(m_page);
    }
    void TearDown() override {
        // The page goes first, since it may still hold the filter and the parent's window
        // procedure. Both interface pointers must be released before CoUninitialize. This also
        // runs after a failed SetUp, where m_name may still be null.
        m_page.Reset();
        delete m_name;
        m_filter.Reset();
        CoUninitialize();
    }

    // Connects the page to `object` and puts it into the parent; the page's window.
    HWND Activate(IUnknown* object) {
        // The object is connected before the window is made, so the controls can show its name
        // from the start.
        EXPECT_EQ(S_OK, m_page->SetObjects(1, &object));
        // Left, top, right and bottom in the parent's client area: 10, 10, 370, 250, which makes a
        // page of 360 by 240.
        RECT rect = {10, 10, 10 + 360, 10 + 240};
        EXPECT_EQ(S_OK, m_page->Activate(m_parent, &rect, FALSE));
        Pump(50);
        // Takes the parent's first child as the page, which holds only while the parent has no
        // other child window.
        return GetWindow(m_parent, GW_CHILD);
    }

    // WM_SETCURSOR as the system sends it when the mouse does `mouse` over `under`.
    void Cursor(HWND page, HWND under, UINT mouse) {
        // The low word of lParam is the hit-test code, the high word the mouse message. TRUE is
        // expected over any control, not just the link. SendMessageW returns after the page has
        // handled it, so callers can check the effect at once.
        EXPECT_EQ(TRUE, SendMessageW(page, WM_SETCURSOR, reinterpret_cast<WPARAM>(under),
                                     MAKELPARAM(HTCLIENT, mouse)));
    }

    static HWND s_parent;
    VtComPtr<IBaseFilter> m_filter;
    // Owned by the fixture: made in SetUp, deleted in TearDown.
    RegisteredFilterName* m_name = nullptr;
    HWND m_parent = nullptr;
    VtComPtr<IPropertyPage> m_page;
};

HWND AboutPageTest::s_parent = nullptr;

TEST_F(AboutPageTest, ShowsTheFilterInItsControls) {
    HWND page = Activate(m_filter.Get());
    ASSERT_NE(nullptr, page);
    EXPECT_TRUE(IsWindowVisible(page));
    EXPECT_EQ(kFilterName, ControlText(page, IDC_ABOUT_NAME));
    EXPECT_EQ(std::string(kAboutNotice), ControlText(page, IDC_ABOUT_NOTICE));
    EXPECT_EQ("www.vorntech.example", ControlText(page, IDC_ABOUT_LINK));
    EXPECT_NE(nullptr, GetDlgItem(page, IDC_ABOUT_ICON));
    // The icon control holds the module's icon group.
    EXPECT_NE(nullptr, reinterpret_cast<HICON>(
                           SendDlgItemMessageW(page, IDC_ABOUT_ICON, STM_GETICON, 0, 0)));
    RECT rect;
    GetWindowRect(page, &rect);
    // A count of 2 treats the RECT as two points and converts both corners from screen to parent
    // client coordinates, where they can be compared with the rectangle given to Activate.
    MapWindowPoints(nullptr, m_parent, reinterpret_cast<POINT*>(&rect), 2);
    POINT origin = {0, 0};
    ClientToScreen(m_parent, &origin);
    EXPECT_EQ(10, rect.left);
    EXPECT_EQ(10, rect.top);
    EXPECT_EQ(360, rect.right - rect.left);
    EXPECT_EQ(240, rect.bottom - rect.top);
    EXPECT_EQ(S_OK, m_page->Deactivate());
    // Deactivate has to destroy the window; hiding it would not be enough.
    EXPECT_FALSE(IsWindow(page));
}

TEST_F(AboutPageTest, PageInfo) {
    IUnknown* object = m_filter.Get();
    ASSERT_EQ(S_OK, m_page->SetObjects(1, &object));
    PROPPAGEINFO info = {};
    // Asked before there is a page window: the title, the size and the help file must be available
    // from the connected object alone.
    ASSERT_EQ(S_OK, m_page->GetPageInfo(&info));
    EXPECT_EQ(sizeof(PROPPAGEINFO), info.cb);
    EXPECT_STREQ(L"About", info.pszTitle);
    EXPECT_STREQ(L"VornH265Transcoder.htm", info.pszHelpFile);
    EXPECT_EQ(nullptr, info.pszDocString);
    EXPECT_EQ(0u, info.dwHelpContext);
    // The dialog's 177 x 99 dialog units, as the system converts them for the page.
    HWND page = Activate(object);
    RECT units = {0, 0, 177, 99};
    // Dialog units depend on the dialog's font, so the expected pixels are computed from the live
    // page and not written as fixed numbers.
    MapDialogRect(page, &units);
    EXPECT_EQ(units.right, info.size.cx);
    EXPECT_EQ(units.bottom, info.size.cy);
    // The strings belong to the caller of GetPageInfo and come from the COM task allocator.
    CoTaskMemFree(info.pszTitle);
    CoTaskMemFree(info.pszHelpFile);
    m_page->Deactivate();
}

int g_allocationsLeft = 0;
// Lets g_allocationsLeft calls succeed and fails the rest. Set to 1, the first call sees 1 and
// allocates, the second sees 0 and returns null. It allocates through CoTaskMemRealloc with a null
// block, because CoTaskMemAlloc is the import being replaced.
LPVOID WINAPI CountedTaskMemAlloc(SIZE_T cb) {
    return g_allocationsLeft-- > 0 ? CoTaskMemRealloc(nullptr, cb) : nullptr;
}

TEST_F(AboutPageTest, PageInfoWithoutMemoryForTheHelpFile) {
    IUnknown* object = m_filter.Get();
    ASSERT_EQ(S_OK, m_page->SetObjects(1, &object));
    PROPPAGEINFO info = {};
    {
        // The title's copy succeeds, the help file's does not.
        g_allocationsLeft = 1;
        buffers_test::ImportPatch patch("ole32.dll", "CoTaskMemAlloc",
                                        reinterpret_cast<void*>(CountedTaskMemAlloc));
        ASSERT_TRUE(patch.ok());
        // Lack of memory for the help file is not an error of the call: it still answers S_OK,
        // with the title filled in and pszHelpFile null.
        ASSERT_EQ(S_OK, m_page->GetPageInfo(&info));
    }
    EXPECT_STREQ(L"About", info.pszTitle);
    EXPECT_EQ(nullptr, info.pszHelpFile);
    CoTaskMemFree(info.pszTitle);
}

TEST_F(AboutPageTest, ObjectThatIsNoFilterShowsTheDefaultName) {
    VtComPtr<IStream> stream;
    // A memory stream is a genuine COM object without IBaseFilter. SetObjects must still accept
    // it, as Activate checks, and both the name control and the link then use the default name.
    ASSERT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, stream.Out()));
    HWND page = Activate(stream.Get());
    EXPECT_EQ("Vorn Multimedia Component", ControlText(page, IDC_ABOUT_NAME));
    ShellRecorder shell;
    HWND link = GetDlgItem(page, IDC_ABOUT_LINK);
    Cursor(page, link, WM_LBUTTONDOWN);
    Cursor(page, link, WM_LBUTTONUP);
    ASSERT_EQ(1u, shell.Calls().size());
    EXPECT_EQ(
        "https://www.vorntech.example/?utm_source=vt-h265&utm_medium=about_dialog"
        "&utm_campaign=Vorn-Multimedia-Component&SrcOrigin=Vorn-Multimedia-Component",
        shell.Calls()[0].target);
    m_page->Deactivate();
}

TEST_F(AboutPageTest, LinkOpensOnlyOnPressAndReleaseOverIt) {
    HWND page = Activate(m_filter.Get());
    HWND link = GetDlgItem(page, IDC_ABOUT_LINK);
    HWND name = GetDlgItem(page, IDC_ABOUT_NAME);
    ASSERT_NE(nullptr, link);
    struct Step {
        bool overLink;
        UINT mouse;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        size_t opened;
    };
    // The expected counts follow from one remembered press. A release away from the link forgets
    // it, so the later release in the second case opens nothing; a mere move away keeps it, so the
    // last case still opens once.
    const Case kCases[] = {
        {"press and release over the link",
         {{true, WM_MOUSEMOVE}, {true, WM_LBUTTONDOWN}, {true, WM_LBUTTONUP}},
         1},
        {"press on the link, release elsewhere, release on the link",
         {{true, WM_LBUTTONDOWN}, {false, WM_LBUTTONUP}, {true, WM_LBUTTONUP}},
         0},
        {"release over the link without a press", {{true, WM_LBUTTONUP}}, 0},
        {"press elsewhere, release over the link",
         {{false, WM_LBUTTONDOWN}, {true, WM_LBUTTONUP}},
         0},
        {"two clicks",
         {{true, WM_LBUTTONDOWN},
          {true, WM_LBUTTONUP},
          {true, WM_LBUTTONDOWN},
          {true, WM_LBUTTONUP}},
         2},
        {"press, wander off and back, release",
         {{true, WM_LBUTTONDOWN},
          {false, WM_MOUSEMOVE},
          {true, WM_MOUSEMOVE},
          {true, WM_LBUTTONUP}},
         1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new recorder for each case starts the count at 0, while the page and its press state
        // carry over from the case before.
        ShellRecorder shell;
        Cursor(page, name, WM_LBUTTONUP);  // idle: not hovering, not pressed
        for (const Step& step : c.steps)
            Cursor(page, step.overLink ? link : name, step.mouse);
        ASSERT_EQ(c.opened, shell.Calls().size());
        for (const UiCall& call : shell.Calls()) {
            EXPECT_EQ("shell", call.opener);
            EXPECT_EQ(nullptr, call.hwnd);
            EXPECT_EQ("open", call.verb);
            EXPECT_EQ(kFilterLink, call.target);
            EXPECT_EQ("", call.parameters);
            EXPECT_EQ("", call.directory);
            EXPECT_EQ(static_cast<UINT>(SW_SHOW), call.number);
        }
    }
    m_page->Deactivate();
}

TEST_F(AboutPageTest, HandCursorOverTheLinkLeavesTheStaticClassAlone) {
    HWND page = Activate(m_filter.Get());
    HWND link = GetDlgItem(page, IDC_ABOUT_LINK);
    HWND name = GetDlgItem(page, IDC_ABOUT_NAME);
    HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
    HCURSOR hand = LoadCursor(nullptr, IDC_HAND);
    HCURSOR cross = LoadCursor(nullptr, IDC_CROSS);
    // The class cursor is shared by all windows of the Static class, so its value is noted before
    // the page has handled any mouse message.
    const ULONG_PTR classCursor = GetClassLongPtrW(link, GCLP_HCURSOR);
    EXPECT_EQ(reinterpret_cast<ULONG_PTR>(arrow), classCursor);

    // A cross is neither the arrow nor the hand, so getting it back later can only mean that the
    // page restored what it had saved.
    SetCursor(cross);
    Cursor(page, link, WM_MOUSEMOVE);
    EXPECT_EQ(hand, GetCursor());
    // Still over the link: the cursor saved on entering is kept.
    SetCursor(arrow);
    Cursor(page, link, WM_MOUSEMOVE);
    Cursor(page, name, WM_MOUSEMOVE);
    // Entering saved the cross and showed the hand. Had the second move over the link saved again,
    // the arrow set in between would come back here.
    EXPECT_EQ(cross, GetCursor());
    // Every Static in the process keeps its class cursor, the link's own included.
    EXPECT_EQ(classCursor, GetClassLongPtrW(link, GCLP_HCURSOR));
    HWND other = CreateWindowW(L"Static", L"other", WS_CHILD, 0, 0, 10, 10, m_parent, nullptr,
                               nullptr, nullptr);
    EXPECT_EQ(reinterpret_cast<ULONG_PTR>(arrow), GetClassLongPtrW(other, GCLP_HCURSOR));
    // The parent outlives this test, so the extra child must not stay in it.
    DestroyWindow(other);
    m_page->Deactivate();
}

// Sends input through the system, so that hit testing and the real order of messages take part,
// unlike the tests that send WM_SETCURSOR themselves.
TEST_F(AboutPageTest, RealMouseClickOnTheLink) {
    HWND page = Activate(m_filter.Get());
    HWND link = GetDlgItem(page, IDC_ABOUT_LINK);
    HWND name = GetDlgItem(page, IDC_ABOUT_NAME);
    SetForegroundWindow(m_parent);
    Pump(50);
    // Gives screen coordinates, which is what SetCursorPos expects.
    auto centre = [](HWND control) {
        RECT rect;
        GetWindowRect(control, &rect);
        return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    };
    // SendInput only queues the event; the pumping afterwards lets this thread's windows receive
    // it before the next step.
    auto press = [](DWORD flags) {
        INPUT input = {};
        input.type = INPUT_MOUSE;
        input.mi.dwFlags = flags;
        SendInput(1, &input, sizeof(INPUT));
        Pump(60);
    };
    auto moveTo = [](POINT at) {
        SetCursorPos(at.x, at.y);
        // A relative move with zero offsets: it produces mouse input at the new place without
        // shifting the pointer from it.
        INPUT input = {};
        input.type = INPUT_MOUSE;
        input.mi.dwFlags = MOUSEEVENTF_MOVE;
        SendInput(1, &input, sizeof(INPUT));
        Pump(60);
    };
    ShellRecorder shell;
    // Pressed on the link, released on the name: nothing opens.
    moveTo(centre(link));
    press(MOUSEEVENTF_LEFTDOWN);
    moveTo(centre(name));
    press(MOUSEEVENTF_LEFTUP);
    EXPECT_EQ(0u, shell.Calls().size());
    // Pressed and released on the link: it opens, once.
    moveTo(centre(link));
    EXPECT_EQ(LoadCursor(nullptr, IDC_HAND), GetCursor());
    press(MOUSEEVENTF_LEFTDOWN);
    press(MOUSEEVENTF_LEFTUP);
    ASSERT_EQ(1u, shell.Calls().size());
    EXPECT_EQ(kFilterLink, shell.Calls()[0].target);
    // Moves off the link before the page goes, so that the page is not destroyed while it shows
    // the hand.
    moveTo(centre(name));
    m_page->Deactivate();
}

TEST_F(AboutPageTest, HelpMessageRunsTheLookup) {
    HWND page = Activate(m_filter.Get());
    HelpFixture fixture;
    ShellRecorder shell;
    HELPINFO help = {};
    help.cbSize = sizeof(HELPINFO);
    EXPECT_EQ(TRUE, SendMessageW(page, WM_HELP, 0, reinterpret_cast<LPARAM>(&help)));
    ASSERT_EQ(1u, shell.Calls().size());
    EXPECT_EQ(kWebHelp, shell.Calls()[0].target);

    // Web help refused, no help key: the page says it found nothing.
    shell.Clear();
    // ShellExecute reports success with values above 32, so 2 is a failure, and 42, used further
    // down, a success.
    shell.SetShellResult(2);
    EXPECT_EQ(TRUE, SendMessageW(page, WM_HELP, 0, reinterpret_cast<LPARAM>(&help)));
    // The refused web attempt is recorded too, as call 0; the message box is call 1.
    ASSERT_EQ(2u, shell.Calls().size());
    EXPECT_EQ("messagebox", shell.Calls()[1].opener);
    EXPECT_EQ("Can't find help file.", shell.Calls()[1].target);
    EXPECT_EQ(kFilterName, shell.Calls()[1].caption);

    // F1 in the frame reaches the lookup through the frame's subclassing.
    shell.Clear();
    shell.SetShellResult(42);
    EXPECT_EQ(TRUE, SendMessageW(m_parent, WM_HELP, 0, reinterpret_cast<LPARAM>(&help)));
    ASSERT_EQ(1u, shell.Calls().size());
    EXPECT_EQ(kWebHelp, shell.Calls()[0].target);
    m_page->Deactivate();
}

// The page is connected but not activated, so Help has to work without a page window. With the
// answer 2 the web help fails, and the single recorded call shows that no message box follows,
// unlike the WM_HELP path.
TEST_F(AboutPageTest, HelpMethodAnswersOkAndShowsNothing) {
    IUnknown* object = m_filter.Get();
    ASSERT_EQ(S_OK, m_page->SetObjects(1, &object));
    HelpFixture fixture;
    for (INT_PTR answer : {42, 2}) {
        SCOPED_TRACE(answer);
        ShellRecorder shell;
        shell.SetShellResult(answer);
        EXPECT_EQ(S_OK, m_page->Help(L"C:\\ignored"));
        ASSERT_EQ(1u, shell.Calls().size());
        EXPECT_EQ(kWebHelp, shell.Calls()[0].target);
    }
}

TEST_F(AboutPageTest, OnlyTheLinkIsColoured) {
    HWND page = Activate(m_filter.Get());
    HDC dc = CreateCompatibleDC(nullptr);
    // Set again before each message together with OPAQUE, so that a control the page leaves alone
    // can be told from the link.
    const COLORREF sentinel = RGB(1, 2, 3);
    for (int id : {IDC_ABOUT_LINK, IDC_ABOUT_NAME, IDC_ABOUT_NOTICE}) {
        SCOPED_TRACE(id);
        SetTextColor(dc, sentinel);
        SetBkMode(dc, OPAQUE);
        LRESULT brush = SendMessageW(page, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                     reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
        if (id == IDC_ABOUT_LINK) {
            EXPECT_EQ(reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE)), brush);
            // A COLORREF is 0x00BBGGRR, so this is pure blue at 230 of 255.
            EXPECT_EQ(0x00E60000u, GetTextColor(dc));
            EXPECT_EQ(TRANSPARENT, GetBkMode(dc));
        } else {
            // Asks only that it is not the link's colour, since the default handling may set a
            // text colour of its own.
            EXPECT_NE(0x00E60000u, GetTextColor(dc));
            EXPECT_EQ(OPAQUE, GetBkMode(dc));
        }
    }
    DeleteDC(dc);
    m_page->Deactivate();
}

// Both values are noted before activation: the page replaces the window procedure while active and
// must give back the procedure and the user data alike.
TEST_F(AboutPageTest, FrameIsRestoredOnDeactivate) {
    const LONG_PTR proc = GetWindowLongPtrW(m_parent, GWLP_WNDPROC);
    const LONG_PTR data = GetWindowLongPtrW(m_parent, GWLP_USERDATA);
    Activate(m_filter.Get());
    EXPECT_NE(proc, GetWindowLongPtrW(m_parent, GWLP_WNDPROC));
    EXPECT_EQ(S_OK, m_page->Deactivate());
    EXPECT_EQ(proc, GetWindowLongPtrW(m_parent, GWLP_WNDPROC));
    EXPECT_EQ(data, GetWindowLongPtrW(m_parent, GWLP_USERDATA));
    EXPECT_EQ(nullptr, GetWindow(m_parent, GW_CHILD));

    // Released while active, the page still gives the frame back.
    Activate(m_filter.Get());
    // Drops the test's reference without calling Deactivate, so the page's destruction has to undo
    // the subclassing. TearDown then finds the pointer empty.
    m_page.Reset();
    EXPECT_EQ(proc, GetWindowLongPtrW(m_parent, GWLP_WNDPROC));
    EXPECT_EQ(data, GetWindowLongPtrW(m_parent, GWLP_USERDATA));
}

// As a property frame has it: the page and the filter both from the server registered in
// the prefix. Only what stays inside the page is tried here: the DLL's own shell and
// message boxes are not the test's to replace.
TEST_F(AboutPageTest, CreatedThroughCom) {
    // A filter from the registered server, not the fixture's m_filter, which was made by a direct
    // call.
    VtComPtr<IBaseFilter> filter;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_H265Transcoder, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_IBaseFilter, filter.OutVoid()));
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_H265TranscoderAbout, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_IPropertyPage, m_page.OutVoid()));
    const LONG_PTR proc = GetWindowLongPtrW(m_parent, GWLP_WNDPROC);
    HWND page = Activate(filter.Get());
    ASSERT_NE(nullptr, page);
    EXPECT_EQ(kFilterName, ControlText(page, IDC_ABOUT_NAME));
    EXPECT_EQ(std::string(kAboutNotice), ControlText(page, IDC_ABOUT_NOTICE));
    EXPECT_EQ("www.vorntech.example", ControlText(page, IDC_ABOUT_LINK));
    EXPECT_NE(proc, GetWindowLongPtrW(m_parent, GWLP_WNDPROC));
    PROPPAGEINFO info = {};
    ASSERT_EQ(S_OK, m_page->GetPageInfo(&info));
    EXPECT_STREQ(L"About", info.pszTitle);
    EXPECT_STREQ(L"VornH265Transcoder.htm", info.pszHelpFile);
    CoTaskMemFree(info.pszTitle);
    CoTaskMemFree(info.pszHelpFile);
    EXPECT_EQ(S_OK, m_page->Deactivate());
    EXPECT_EQ(proc, GetWindowLongPtrW(m_parent, GWLP_WNDPROC));
    EXPECT_FALSE(IsWindow(page));
    IUnknown* none = nullptr;
    // With a count of 0 the array's content does not matter; the call disconnects the page from
    // its filter.
    EXPECT_EQ(S_OK, m_page->SetObjects(0, &none));
}

// The order matters: the first group runs on a page with no window and no object, where window
// calls answer E_UNEXPECTED. After Activate the same page must refuse a second activation and a
// show command such as SW_MAXIMIZE, yet still hide and show.
TEST_F(AboutPageTest, BaseBehaviour) {
    RECT rect = {0, 0, 10, 10};
    EXPECT_EQ(E_UNEXPECTED, m_page->Deactivate());
    EXPECT_EQ(E_UNEXPECTED, m_page->Show(SW_SHOW));
    EXPECT_EQ(E_UNEXPECTED, m_page->Move(&rect));
    EXPECT_EQ(E_POINTER, m_page->Activate(m_parent, nullptr, FALSE));
    EXPECT_EQ(S_FALSE, m_page->IsPageDirty());
    EXPECT_EQ(E_NOTIMPL, m_page->TranslateAccelerator(nullptr));
    // A null array is an error only when the count says there is something in it; the next call
    // passes 0 and succeeds.
    EXPECT_EQ(E_POINTER, m_page->SetObjects(1, nullptr));
    EXPECT_EQ(S_OK, m_page->SetObjects(0, nullptr));
    EXPECT_EQ(E_UNEXPECTED, m_page->Apply());
    EXPECT_EQ(E_UNEXPECTED, m_page->SetPageSite(nullptr));
    HWND page = Activate(m_filter.Get());
    EXPECT_EQ(E_UNEXPECTED, m_page->Activate(m_parent, &rect, FALSE));
    EXPECT_EQ(E_INVALIDARG, m_page->Show(SW_MAXIMIZE));
    EXPECT_EQ(S_OK, m_page->Show(SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(page));
    EXPECT_EQ(S_OK, m_page->Show(SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(page));
    m_page->Deactivate();
}

}  // namespace
}  // namespace about_test
