/*
 * Runs a property page's dialog from creation to destruction. The frame supplies a site and an
 * object, then activates the page; Activate passes `this` to the dialog, and DialogProc uses that
 * pointer to route messages to OnReceiveMessage. m_hwnd doubles as the "active" state that Show,
 * Move and Deactivate require. Edits flow the other way: a subclass calls SetDirty, the site is
 * notified, and a later Apply hands over to OnApplyChanges.
 */
#include "baseclasses/base_property_page.h"

#include <cstring>
#include <cwchar>

namespace {

// Counts the terminator, so LoadStringW cuts a title after 255 characters.
constexpr int kMaxTitleUnits = 256;

// Serves the throwaway dialog of GetDialogSize. Using DialogProc there would tie page hooks to a
// window that exists only to be measured.
INT_PTR CALLBACK MeasureDialogProc(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;
}

}  // namespace

CBasePropertyPage::CBasePropertyPage(const TCHAR* name, IUnknown* outer, int dialogId, int titleId)
    : CUnknown(name, outer), m_dialogId(dialogId), m_titleId(titleId) {}

CBasePropertyPage::~CBasePropertyPage() {
    if (m_hwnd) {
        // The subclass is gone already: no message reaches its hooks any more.
        SetWindowLongPtrW(m_hwnd, DWLP_USER, 0);
        DestroyWindow(m_hwnd);
    }
}

HINSTANCE CBasePropertyPage::ResourceModule() {
    HMODULE module = nullptr;
    // Looks the module up by the address of a function inside it, which works for a DLL and an
    // executable alike. The reference count stays unchanged, so the handle must not be freed.
    GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(&CBasePropertyPage::DialogProc), &module);
    return module;
}

STDMETHODIMP CBasePropertyPage::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IPropertyPage)
        return GetInterface(static_cast<IPropertyPage*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CBasePropertyPage::SetPageSite(IPropertyPageSite* pPageSite) {
    if (pPageSite) {
        if (m_pPageSite)
            return E_UNEXPECTED;
        m_pPageSite.Reset(pPageSite);
    } else {
        if (!m_pPageSite)
            return E_UNEXPECTED;
        m_pPageSite.Reset();
    }
    return S_OK;
}

INT_PTR CALLBACK CBasePropertyPage::DialogProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_INITDIALOG) {
        // Stores the page pointer that CreateDialogParamW passed along, for use by later messages.
        // Messages that arrive before WM_INITDIALOG, such as WM_SETFONT, find no pointer and take
        // the FALSE exit below.
        SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
        auto* page = reinterpret_cast<CBasePropertyPage*>(lParam);
        if (!page)
            return TRUE;
        // Set here as well as in Activate, because the hook runs before CreateDialogParamW has
        // returned and may already need the handle.
        page->m_hwnd = hwnd;
        page->OnReceiveMessage(hwnd, uMsg, wParam, lParam);
        // TRUE lets the dialog manager set the default focus; the hook's own answer to this
        // message is ignored.
        return TRUE;
    }
    auto* page = reinterpret_cast<CBasePropertyPage*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    if (!page)
        return FALSE;
    return page->OnReceiveMessage(hwnd, uMsg, wParam, lParam);
}

STDMETHODIMP CBasePropertyPage::Activate(HWND hwndParent, LPCRECT pRect, BOOL) {
    if (!pRect)
        return E_POINTER;
    if (m_hwnd)
        return E_UNEXPECTED;
    HWND hwnd = CreateDialogParamW(ResourceModule(), MAKEINTRESOURCEW(m_dialogId), hwndParent,
                                   DialogProc, reinterpret_cast<LPARAM>(this));
    if (!hwnd)
        return E_OUTOFMEMORY;
    m_hwnd = hwnd;
    // Runs before Move and Show, so a subclass can fill its controls before the page is shown. Its
    // result does not stop the activation.
    OnActivate();
    Move(pRect);
    return Show(SW_SHOWNORMAL);
}

STDMETHODIMP CBasePropertyPage::Deactivate() {
    if (!m_hwnd)
        return E_UNEXPECTED;
    // Called first, while the controls still exist and can be read.
    OnDeactivate();
    HWND hwnd = m_hwnd;
    DestroyWindow(hwnd);
    // Cleared only after DestroyWindow, since messages sent during destruction still reach the
    // hooks, which may use m_hwnd.
    m_hwnd = nullptr;
    return S_OK;
}

HRESULT CBasePropertyPage::GetDialogSize(SIZE* size) {
    // Dialog units depend on the template's font: the size is what a made dialog has.
    HWND hwnd = CreateDialogParamW(ResourceModule(), MAKEINTRESOURCEW(m_dialogId),
                                   GetDesktopWindow(), MeasureDialogProc, 0);
    if (!hwnd)
        return E_FAIL;
    RECT rect;
    GetWindowRect(hwnd, &rect);
    size->cx = rect.right - rect.left;
    size->cy = rect.bottom - rect.top;
    DestroyWindow(hwnd);
    return S_OK;
}

// Everything that can fail comes before the first write to *pPageInfo, so on an error the caller's
// structure is untouched. A title string that cannot be loaded is no error: the zeroed buffer
// gives an empty title.
STDMETHODIMP CBasePropertyPage::GetPageInfo(PROPPAGEINFO* pPageInfo) {
    if (!pPageInfo)
        return E_POINTER;
    WCHAR title[kMaxTitleUnits] = {};
    LoadStringW(ResourceModule(), m_titleId, title, kMaxTitleUnits);
    SIZE size;
    HRESULT hr = GetDialogSize(&size);
    if (FAILED(hr))
        return hr;
    // A title of four characters takes (4 + 1) * 2 = 10 bytes. The caller frees the copy with
    // CoTaskMemFree.
    size_t bytes = (std::wcslen(title) + 1) * sizeof(WCHAR);
    auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
    if (!copy)
        return E_OUTOFMEMORY;
    std::memcpy(copy, title, bytes);
    pPageInfo->cb = sizeof(PROPPAGEINFO);
    pPageInfo->pszTitle = copy;
    pPageInfo->size = size;
    pPageInfo->pszDocString = nullptr;
    pPageInfo->pszHelpFile = nullptr;
    pPageInfo->dwHelpContext = 0;
    return S_OK;
}

STDMETHODIMP CBasePropertyPage::SetObjects(ULONG cObjects, IUnknown** ppUnk) {
    if (cObjects == 1) {
        if (!ppUnk || !*ppUnk)
            return E_POINTER;
        m_bObjectSet = TRUE;
        return OnConnect(*ppUnk);
    }
    if (cObjects == 0) {
        m_bObjectSet = FALSE;
        return OnDisconnect();
    }
    return E_UNEXPECTED;
}

STDMETHODIMP CBasePropertyPage::Show(UINT nCmdShow) {
    if (!m_hwnd)
        return E_UNEXPECTED;
    if (nCmdShow != SW_SHOW && nCmdShow != SW_SHOWNORMAL && nCmdShow != SW_HIDE)
        return E_INVALIDARG;
    ShowWindow(m_hwnd, nCmdShow);
    InvalidateRect(m_hwnd, nullptr, TRUE);
    return S_OK;
}

STDMETHODIMP CBasePropertyPage::Move(LPCRECT pRect) {
    if (!pRect)
        return E_POINTER;
    if (!m_hwnd)
        return E_UNEXPECTED;
    // MoveWindow wants a width and height, not edges: left 10 and right 330 give a width of 320.
    MoveWindow(m_hwnd, pRect->left, pRect->top, pRect->right - pRect->left,
               pRect->bottom - pRect->top, TRUE);
    return S_OK;
}

STDMETHODIMP CBasePropertyPage::IsPageDirty() {
    return m_bDirty ? S_OK : S_FALSE;
}

STDMETHODIMP CBasePropertyPage::Apply() {
    if (!m_pPageSite || !m_bObjectSet)
        return E_UNEXPECTED;
    if (!m_bDirty)
        return S_OK;
    HRESULT hr = OnApplyChanges();
    // A failed apply leaves the page dirty, so the changes can be applied again later.
    if (SUCCEEDED(hr))
        m_bDirty = FALSE;
    return hr;
}

STDMETHODIMP CBasePropertyPage::Help(LPCOLESTR) {
    return E_NOTIMPL;
}

STDMETHODIMP CBasePropertyPage::TranslateAccelerator(MSG*) {
    return E_NOTIMPL;
}

// The pointer is borrowed for the call; an override that keeps the object must take its own
// reference and release it in OnDisconnect.
HRESULT CBasePropertyPage::OnConnect(IUnknown*) {
    return S_OK;
}

HRESULT CBasePropertyPage::OnDisconnect() {
    return S_OK;
}

HRESULT CBasePropertyPage::OnActivate() {
    return S_OK;
}

HRESULT CBasePropertyPage::OnDeactivate() {
    return S_OK;
}

HRESULT CBasePropertyPage::OnApplyChanges() {
    return S_OK;
}

INT_PTR CBasePropertyPage::OnReceiveMessage(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;
}

void CBasePropertyPage::SetDirty() {
    // Set before the site is told, because the site may call IsPageDirty from within the
    // notification. Without a site the flag is still kept.
    m_bDirty = TRUE;
    if (m_pPageSite)
        m_pPageSite->OnStatusChange(PROPPAGESTATUS_DIRTY);
}
