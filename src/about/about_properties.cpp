#include "about/about_properties.h"

#include <new>

#include "about/about_link.h"
#include "about/about_resources.h"
#include "about/frame_help.h"
#include "about/help_lookup.h"
#include "about/help_shell.h"
#include "about/page_help_file.h"
#include "dshowutil/graph/filter_display_name.h"

const char kAboutNotice[] = "Copyright (C) 2026 Vorn Technologies, Inc.";

CUnknown* WINAPI CAboutProperties::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
    auto* page = new (std::nothrow) CAboutProperties(pUnk);
    if (!page && phr)
        *phr = E_OUTOFMEMORY;
    return page;
}

CAboutProperties::CAboutProperties(LPUNKNOWN pUnk)
    : CBasePropertyPage(TEXT("About"), pUnk, IDD_ABOUT, IDS_ABOUT_TITLE) {}

CAboutProperties::~CAboutProperties() {
    // Released while still active: the frame must not keep a procedure that names us.
    if (m_hwnd)
        UnsubclassFrameForHelp(m_hwnd);
}

HRESULT CAboutProperties::OnConnect(IUnknown* pUnknown) {
    CopyBounded(m_szName, sizeof(m_szName), kDefaultDisplayName);
    if (pUnknown &&
        SUCCEEDED(
            pUnknown->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&m_pFilter))) &&
        m_pFilter)
        GetFilterDisplayName(m_pFilter, m_szName, sizeof(m_szName));
    CopyBounded(m_szText, sizeof(m_szText), m_szName);
    BuildAboutLink(m_szLink, sizeof(m_szLink), m_szName);
    // The page keeps no reference: the frame owns the filter.
    if (m_pFilter) {
        m_pFilter->Release();
        m_pFilter = nullptr;
    }
    return S_OK;
}

HRESULT CAboutProperties::OnActivate() {
    m_bHovering = FALSE;
    m_bPressed = FALSE;
    // A frame that cannot be subclassed still gets help through WM_HELP on the page.
    SubclassFrameForHelp(m_hwnd, m_szName, FALSE);
    SetDlgItemTextA(m_hwnd, IDC_ABOUT_NOTICE, kAboutNotice);
    return S_OK;
}

HRESULT CAboutProperties::OnDeactivate() {
    UnsubclassFrameForHelp(m_hwnd);
    return S_OK;
}

STDMETHODIMP CAboutProperties::GetPageInfo(PROPPAGEINFO* pPageInfo) {
    HRESULT hr = CBasePropertyPage::GetPageInfo(pPageInfo);
    if (FAILED(hr))
        return hr;
    // Without memory for the help file name the page still shows; it names no help file.
    SetPageHelpFile(pPageInfo, m_szName);
    return S_OK;
}

STDMETHODIMP CAboutProperties::Help(LPCOLESTR) {
    LaunchFilterHelp(m_szName, FALSE);
    return S_OK;
}

void CAboutProperties::SetText(const char* s) {
    CopyBounded(m_szText, sizeof(m_szText), s);
}

INT_PTR CAboutProperties::OnSetCursor(HWND hwnd, HWND under, UINT mouseMessage) {
    HWND link = GetDlgItem(hwnd, IDC_ABOUT_LINK);
    if (under && under == link) {
        if (!m_bHovering) {
            m_hSavedCursor = SetCursor(LoadCursor(nullptr, IDC_HAND));
            m_bHovering = TRUE;
        }
        if (mouseMessage == WM_LBUTTONDOWN) {
            m_bPressed = TRUE;
        } else if (mouseMessage == WM_LBUTTONUP && m_bPressed) {
            m_bPressed = FALSE;
            ShellOpenA(nullptr, "open", m_szLink, "", "", SW_SHOW);
        }
    } else {
        if (m_bHovering) {
            SetCursor(m_hSavedCursor);
            m_bHovering = FALSE;
        }
        if (mouseMessage == WM_LBUTTONUP)
            m_bPressed = FALSE;
    }
    // Handled: the control under the cursor must not put its class cursor back over
    // ours. The class cursor itself stays as it is; it is shared by every Static.
    SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, TRUE);
    return TRUE;
}

INT_PTR CAboutProperties::OnHelp(HWND hwnd) {
    if (LaunchFilterHelp(m_szName, FALSE) != 0)
        ShowHelpMessage(nullptr, kCantFindHelpText, m_szName, MB_OK);
    SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, TRUE);
    return TRUE;
}

INT_PTR CAboutProperties::OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
        case WM_SHOWWINDOW:
            SetDlgItemTextA(hwnd, IDC_ABOUT_NAME, m_szText);
            return 0;
        case WM_SETCURSOR:
            return OnSetCursor(hwnd, reinterpret_cast<HWND>(wParam), HIWORD(lParam));
        case WM_HELP:
            return OnHelp(hwnd);
        case WM_CTLCOLORSTATIC:
            if (reinterpret_cast<HWND>(lParam) == GetDlgItem(hwnd, IDC_ABOUT_LINK)) {
                HDC dc = reinterpret_cast<HDC>(wParam);
                SetTextColor(dc, kAboutLinkColor);
                SetBkMode(dc, TRANSPARENT);
                return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
            }
            break;
        default:
            break;
    }
    return CBasePropertyPage::OnReceiveMessage(hwnd, uMsg, wParam, lParam);
}
