#include "h265graph/property_frame.h"

#include <objbase.h>
#include <olectl.h>
#include <strmif.h>

#include "baseclasses/com_ptr.h"
#include "multimedia/dshowflt/h265/transcoder/transcoder_clsids.h"

namespace {

// Pages named by the filter, in task memory, freed when the holder goes.
struct PageList {
    CAUUID pages = {0, nullptr};
    ~PageList() { CoTaskMemFree(pages.pElems); }
};

BOOL CALLBACK CancelWindow(HWND hwnd, LPARAM) {
    if (IsWindowVisible(hwnd))
        PostMessageW(hwnd, WM_COMMAND, IDCANCEL, 0);
    return TRUE;
}

// The frame runs its own message loop on this thread: a thread timer's call ends it.
void CALLBACK CloseFrame(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    EnumThreadWindows(GetCurrentThreadId(), CancelWindow, 0);
}

}  // namespace

int ShowTranscoderPropertyFrame(DWORD closeAfterMs, HRESULT* hr, std::string* error) {
    VtComPtr<IBaseFilter> filter;
    *hr = CoCreateInstance(CLSID_H265Transcoder, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                           filter.OutVoid());
    if (FAILED(*hr) || !filter) {
        *error = "cannot create the transcoder through COM";
        return 1;
    }
    PageList list;
    VtComPtr<ISpecifyPropertyPages> specify;
    CLSID aboutPage = CLSID_H265TranscoderAbout;
    if (SUCCEEDED(filter->QueryInterface(IID_ISpecifyPropertyPages, specify.OutVoid())) &&
        specify) {
        *hr = specify->GetPages(&list.pages);
        if (FAILED(*hr)) {
            *error = "the filter does not name its property pages";
            return 1;
        }
    } else {
        // A filter without the interface still has its About page.
        list.pages.cElems = 1;
        list.pages.pElems = nullptr;
    }
    UINT_PTR timer = closeAfterMs > 0 ? SetTimer(nullptr, 0, closeAfterMs, CloseFrame) : 0;
    IUnknown* object = filter.Get();
    *hr = OleCreatePropertyFrame(
        nullptr, 0, 0, L"Vorn H265 Transcoder", 1, &object, list.pages.cElems,
        list.pages.pElems ? list.pages.pElems : &aboutPage, GetUserDefaultLCID(), 0, nullptr);
    if (timer)
        KillTimer(nullptr, timer);
    if (FAILED(*hr)) {
        *error = "the property frame does not open";
        return 1;
    }
    return 0;
}
