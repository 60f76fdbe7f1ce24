/*
 * Answers questions about a pin from its owning filter or from its connection's media type. The
 * filter questions share one helper that puts QueryPinInfo's filter pointer into a holder, and the
 * renderer kind comes from comparing the class ID read through it. The frame rate is sought by two
 * functions that call each other: an input pin asks the output pin it is connected to, and an
 * output pin asks the video inputs of its own filter. Nothing is kept between calls.
 */
#include "dshowutil/graph/pin_queries.h"

#include <vfwmsgs.h>

#include "baseclasses/com_ptr.h"
#include "baseclasses/media_type.h"
#include "dshowutil/picture/frame_time.h"
#include "platform/dshow_guids.h"

namespace {

const CLSID kVideoMixingRenderer = {
    0xB87BEB7B, 0x8D29, 0x423F, {0xAE, 0x4D, 0x65, 0x82, 0xC1, 0x01, 0x75, 0xAC}};
const CLSID kEnhancedVideoRenderer = {
    0xFA10746C, 0x9B63, 0x4B6C, {0xBC, 0x49, 0xFC, 0x30, 0x0E, 0xA5, 0xF2, 0x56}};
const CLSID kOverlayMixer = {
    0xCD8743A1, 0x3736, 0x11D0, {0x9E, 0x69, 0x00, 0xC0, 0x4F, 0xD7, 0xC1, 0x5B}};
const CLSID kVideoRenderer = {
    0x70E102B0, 0x5556, 0x11CE, {0x97, 0xC0, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};

// The pin's filter, released with the holder; FALSE without one.
HRESULT PinFilter(IPin* pin, VtComPtr<IBaseFilter>* filter) {
    PIN_INFO info = {};
    HRESULT hr = pin->QueryPinInfo(&info);
    if (FAILED(hr)) {
        return hr;
    }
    // QueryPinInfo hands out pFilter with a reference. Attach takes that reference over, so the
    // holder's release balances it.
    filter->Attach(info.pFilter);
    // A pin that answers but names no filter becomes E_POINTER, so the callers' test against S_OK
    // also guarantees a filter to call.
    return info.pFilter != nullptr ? S_OK : E_POINTER;
}

bool FilterName(IPin* pin, wchar_t (&name)[MAX_FILTER_NAME]) {
    if (pin == nullptr) {
        return false;
    }
    VtComPtr<IBaseFilter> filter;
    if (PinFilter(pin, &filter) != S_OK) {
        return false;
    }
    FILTER_INFO info = {};
    if (FAILED(filter->QueryFilterInfo(&info))) {
        return false;
    }
    // QueryFilterInfo adds a reference to the graph as well. Only the name is wanted, and without
    // this Release the graph would be kept alive.
    if (info.pGraph != nullptr) {
        info.pGraph->Release();
    }
    lstrcpynW(name, info.achName, MAX_FILTER_NAME);
    return true;
}

}  // namespace

HRESULT GetPinFilterClassID(IPin* pin, CLSID* clsid) {
    if (pin == nullptr || clsid == nullptr) {
        return E_POINTER;
    }
    VtComPtr<IBaseFilter> filter;
    HRESULT hr = PinFilter(pin, &filter);
    if (hr != S_OK) {
        return hr;
    }
    return filter->GetClassID(clsid);
}

BSTR GetPinFilterName(IPin* pin) {
    wchar_t name[MAX_FILTER_NAME];
    // NULL stands both for a name that cannot be read and for SysAllocString running out of
    // memory.
    return FilterName(pin, name) ? SysAllocString(name) : nullptr;
}

BOOL PinFilterNameEquals(IPin* pin, const wchar_t* name) {
    wchar_t own[MAX_FILTER_NAME];
    return name != nullptr && FilterName(pin, own) && lstrcmpW(own, name) == 0;
}

int GetPinRendererKind(IPin* pin) {
    CLSID clsid;
    // A null pin fails here too, so clsid is compared only after a filter has filled it in.
    if (FAILED(GetPinFilterClassID(pin, &clsid))) {
        return RENDERER_OTHER;
    }
    if (clsid == kVideoMixingRenderer) {
        return RENDERER_VMR;
    }
    if (clsid == kEnhancedVideoRenderer) {
        return RENDERER_EVR;
    }
    if (clsid == kOverlayMixer) {
        return RENDERER_OVERLAY_MIXER;
    }
    if (clsid == kVideoRenderer) {
        return RENDERER_VIDEO_RENDERER;
    }
    return RENDERER_OTHER;
}

int GetPinMediaClass(IPin* pin) {
    if (pin == nullptr) {
        return MEDIA_CLASS_NONE;
    }
    CMediaType mt;
    if (pin->ConnectionMediaType(&mt) != S_OK) {
        return MEDIA_CLASS_NONE;
    }
    if (mt.majortype == MEDIATYPE_Video) {
        return MEDIA_CLASS_VIDEO;
    }
    return mt.majortype == MEDIATYPE_Audio ? MEDIA_CLASS_AUDIO : MEDIA_CLASS_OTHER;
}

HRESULT GetPinFrameRate(IPin* pin, double* fps) {
    if (pin == nullptr || fps == nullptr) {
        return E_POINTER;
    }
    *fps = 0;
    CMediaType mt;
    HRESULT hr = pin->ConnectionMediaType(&mt);
    // An unconnected pin ends here with its own failure code; the search upstream starts only from
    // a connection whose type was read.
    if (hr != S_OK) {
        return hr;
    }
    *fps = GetFrameRate(&mt);
    if (*fps > 0) {
        return S_OK;
    }
    *fps = 0;
    PIN_DIRECTION direction;
    hr = pin->QueryDirection(&direction);
    if (FAILED(hr)) {
        return hr;
    }
    // The type of this connection gave no rate. Asking the output pin at its other end moves the
    // search to the upstream filter, whose inputs are tried next: renderer input, decoder output,
    // decoder input, and so on.
    if (direction == PINDIR_INPUT) {
        VtComPtr<IPin> upstream;
        if (FAILED(pin->ConnectedTo(upstream.Out())) || !upstream) {
            return VFW_E_NOT_CONNECTED;
        }
        return GetPinFrameRate(upstream.Get(), fps);
    }
    VtComPtr<IBaseFilter> filter;
    if (PinFilter(pin, &filter) != S_OK) {
        return VFW_E_NOT_CONNECTED;
    }
    return GetFilterInputFrameRate(filter.Get(), fps);
}

HRESULT GetFilterInputFrameRate(IBaseFilter* filter, double* fps) {
    if (filter == nullptr || fps == nullptr) {
        return E_POINTER;
    }
    *fps = 0;
    VtComPtr<IEnumPins> pins;
    HRESULT hr = filter->EnumPins(pins.Out());
    if (FAILED(hr)) {
        return hr;
    }
    IPin* raw = nullptr;
    while (pins->Next(1, &raw, nullptr) == S_OK && raw != nullptr) {
        VtComPtr<IPin> pin;
        // The holder takes over the reference from Next, so the continue below and the return
        // inside the loop both release the pin.
        pin.Attach(raw);
        raw = nullptr;
        PIN_DIRECTION direction;
        // Unconnected inputs are passed over as well, since GetPinMediaClass gives
        // MEDIA_CLASS_NONE for them.
        if (FAILED(pin->QueryDirection(&direction)) || direction != PINDIR_INPUT ||
            GetPinMediaClass(pin.Get()) != MEDIA_CLASS_VIDEO) {
            continue;
        }
        hr = GetPinFrameRate(pin.Get(), fps);
        // An input that gives no rate does not end the search; the filter's next video input is
        // tried.
        if (SUCCEEDED(hr)) {
            return hr;
        }
    }
    // No connected video input gave a rate.
    *fps = 0;
    return VFW_E_NOT_CONNECTED;
}
