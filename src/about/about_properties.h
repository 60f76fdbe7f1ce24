// CAboutProperties: the About property page. It shows the connected component's name,
// a notice line and a web link, and runs the help lookup on F1, WM_HELP and Help.
#pragma once

#include <windows.h>
#include <ocidl.h>
#include <strmif.h>

#include "about/help_text.h"
#include "baseclasses/base_property_page.h"

// Shown on the notice line.
extern const char kAboutNotice[];
// The colour of the link's text: blue 230.
constexpr COLORREF kAboutLinkColor = 0x00E60000;

class CAboutProperties : public CBasePropertyPage {
public:
    // The class factory's create function: a new page, or NULL with E_OUTOFMEMORY in
    // *phr.
    static CUnknown* WINAPI CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);

    explicit CAboutProperties(LPUNKNOWN pUnk);
    ~CAboutProperties() override;

    // The base's page information, with the help file named after the component.
    STDMETHODIMP GetPageInfo(PROPPAGEINFO* pPageInfo) override;
    // Runs the help lookup; S_OK whether or not help was found, and no message box.
    STDMETHODIMP Help(LPCOLESTR pszHelpDir) override;

    HRESULT OnConnect(IUnknown* pUnknown) override;
    HRESULT OnActivate() override;
    HRESULT OnDeactivate() override;
    INT_PTR OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) override;

    // The text the name control shows, cut to fit.
    void SetText(const char* s);

private:
    INT_PTR OnSetCursor(HWND hwnd, HWND under, UINT mouseMessage);
    INT_PTR OnHelp(HWND hwnd);

    IBaseFilter* m_pFilter = nullptr;
    HCURSOR m_hSavedCursor = nullptr;
    BOOL m_bHovering = FALSE;
    BOOL m_bPressed = FALSE;
    char m_szText[kHelpTextBytes] = {};
    char m_szName[kHelpTextBytes] = {};
    char m_szLink[kHelpTextBytes] = {};
};
