// CBasePropertyPage: IPropertyPage over a dialog resource. It keeps the page site and
// the dirty flag, creates the dialog on Activate and destroys it on Deactivate, and
// hands the dialog's messages and the page's life events to the subclass's hooks.
//
// The dialog and the title string are loaded from the module that holds this code (the
// DLL, or the executable that links the page in).
#pragma once

#include <windows.h>
#include <ocidl.h>

#include "baseclasses/com_ptr.h"
#include "baseclasses/unknown.h"

class CBasePropertyPage : public IPropertyPage, public CUnknown {
public:
    // `dialogId` names the dialog template, `titleId` the string the title comes from.
    CBasePropertyPage(const TCHAR* name, IUnknown* outer, int dialogId, int titleId);
    ~CBasePropertyPage() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IPropertyPage
    // Takes the site (E_UNEXPECTED when one is held already), or lets it go for NULL
    // (E_UNEXPECTED when none is held).
    STDMETHODIMP SetPageSite(IPropertyPageSite* pPageSite) override;
    // Creates the dialog as a child of hwndParent, calls OnActivate, moves it to *pRect
    // and shows it. E_UNEXPECTED when active already; E_OUTOFMEMORY when the dialog
    // cannot be made.
    STDMETHODIMP Activate(HWND hwndParent, LPCRECT pRect, BOOL fModal) override;
    // Calls OnDeactivate and destroys the dialog; E_UNEXPECTED when not active.
    STDMETHODIMP Deactivate() override;
    // Title from the title string, size from the dialog template; no help file.
    STDMETHODIMP GetPageInfo(PROPPAGEINFO* pPageInfo) override;
    // One object: OnConnect with it. None: OnDisconnect. More: E_UNEXPECTED.
    STDMETHODIMP SetObjects(ULONG cObjects, IUnknown** ppUnk) override;
    // SW_SHOW, SW_SHOWNORMAL or SW_HIDE; E_INVALIDARG for any other.
    STDMETHODIMP Show(UINT nCmdShow) override;
    STDMETHODIMP Move(LPCRECT pRect) override;
    // S_OK when dirty, else S_FALSE.
    STDMETHODIMP IsPageDirty() override;
    // OnApplyChanges when dirty, then clean; E_UNEXPECTED without a site or an object.
    STDMETHODIMP Apply() override;
    // E_NOTIMPL: the frame then uses the help file of the page information.
    STDMETHODIMP Help(LPCOLESTR pszHelpDir) override;
    STDMETHODIMP TranslateAccelerator(MSG* pMsg) override;

    // Hooks for the subclass, each S_OK here unless said otherwise.
    virtual HRESULT OnConnect(IUnknown* pUnknown);
    virtual HRESULT OnDisconnect();
    virtual HRESULT OnActivate();
    virtual HRESULT OnDeactivate();
    virtual HRESULT OnApplyChanges();
    // A message of the dialog. The answer is the dialog procedure's: FALSE here, which
    // leaves every message to the dialog manager's default handling.
    virtual INT_PTR OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

    // The module the resources come from.
    static HINSTANCE ResourceModule();

protected:
    // Marks the page dirty and tells the site.
    void SetDirty();

    HWND m_hwnd = nullptr;
    VtComPtr<IPropertyPageSite> m_pPageSite;
    BOOL m_bDirty = FALSE;
    BOOL m_bObjectSet = FALSE;

private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    HRESULT GetDialogSize(SIZE* size);

    const int m_dialogId;
    const int m_titleId;
};
