// CVideoFilter's COM surface: the interfaces it answers, its property page, its
// IPersistStream version, its registration record for IAMovieSetup, and the IQVKCommon
// getters it answers itself.
#include <control.h>

#include <new>

#include "atl/com_ptr.h"
#include "baseclasses/base_pin.h"
#include "dshowutil/media/video_format.h"
#include "multimedia/dshowflt/h265/transcoder/filter_registration.h"
#include "multimedia/dshowflt/h265/transcoder/video_filter.h"

namespace {

const wchar_t kFilterName[] = L"Vorn H265 Transcoder";
// GetSoftwareVersion hands this number to the persistence base, so changing it changes the version
// that newly saved graphs carry.
constexpr DWORD kPersistVersion = 1;
constexpr DWORD kGraphStateTimeoutMs = 1000;

}  // namespace

// With several COM bases in one object, each cast selects the base whose vtable the caller
// expects; the bare this pointer could give the wrong one. GetInterface adds the caller's
// reference. Interfaces not matched here are left to the base filter.
STDMETHODIMP CVideoFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    if (riid == IID_ISpecifyPropertyPages)
        return GetInterface(static_cast<ISpecifyPropertyPages*>(this), ppv);
    if (riid == IID_IQVKCommon)
        return GetInterface(static_cast<IQVKCommon*>(this), ppv);
    if (riid == IID_IPersistStream)
        return GetInterface(static_cast<IPersistStream*>(this), ppv);
    return CDeferredErrorFilter::NonDelegatingQueryInterface(riid, ppv);
}

// The filter inherits IPersist twice, through IBaseFilter and through IPersistStream. This one
// override serves both, so either route reports the same class.
STDMETHODIMP CVideoFilter::GetClassID(CLSID* pClsID) {
    return CDeferredErrorFilter::GetClassID(pClsID);
}

STDMETHODIMP CVideoFilter::GetPages(CAUUID* pPages) {
    if (!pPages)
        return E_POINTER;
    // The array comes from the COM task allocator because the caller frees it with CoTaskMemFree.
    pPages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
    if (!pPages->pElems) {
        pPages->cElems = 0;  // nothing for the caller to walk or free
        return E_OUTOFMEMORY;
    }
    pPages->cElems = 1;
    pPages->pElems[0] = CLSID_H265TranscoderAbout;
    return S_OK;
}

DWORD CVideoFilter::GetSoftwareVersion() {
    return kPersistVersion;
}

const AMOVIESETUP_FILTER* CVideoFilter::GetSetupData() {
    return &sudH265Transcoder;
}

// On success the caller owns the string and frees it with SysFreeString.
STDMETHODIMP CVideoFilter::get_FilterName(BSTR* name) {
    if (!name)
        return E_POINTER;
    *name = SysAllocString(kFilterName);
    return *name ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CVideoFilter::get_GraphState(long* state) {
    if (!state)
        return E_POINTER;
    // The base classes return the graph pointer without adding a reference, so it is not released
    // here. The interfaces queried from it below are counted and sit in smart pointers.
    IFilterGraph* graph = GetFilterGraph();
    if (!graph) {
        *state = State_Stopped;
        return S_OK;
    }
    VtComPtr<IGraphBuilder> builder;
    HRESULT hr = graph->QueryInterface(IID_IGraphBuilder, builder.OutVoid());
    if (FAILED(hr))
        return hr;
    VtComPtr<IMediaControl> control;
    hr = builder->QueryInterface(IID_IMediaControl, control.OutVoid());
    if (FAILED(hr))
        return hr;
    OAFilterState value = State_Stopped;
    // The wait is bounded, so a graph stuck in a transition cannot hang the caller. A success code
    // such as VFW_S_STATE_INTERMEDIATE passes the FAILED test: the state is then reported with a
    // plain S_OK, although the transition is not complete.
    hr = control->GetState(kGraphStateTimeoutMs, &value);
    if (FAILED(hr))
        return hr;
    *state = static_cast<long>(value);
    return S_OK;
}

STDMETHODIMP CVideoFilter::get_InputPinCount(long* count) {
    if (!count)
        return E_POINTER;
    *count = 1;
    return S_OK;
}

STDMETHODIMP CVideoFilter::get_OutputPinCount(long* count) {
    return get_InputPinCount(count);
}

namespace {

HRESULT PinName(CBasePin* pin, long index, BSTR* name) {
    if (!name)
        return E_POINTER;
    // The index counts pins of one direction, so 0 is the single legal value for the input and the
    // output alike.
    if (index != 0 || !pin)
        return E_INVALIDARG;
    PIN_INFO info;
    const HRESULT hr = pin->QueryPinInfo(&info);
    if (FAILED(hr))
        return hr;
    // QueryPinInfo returns the owning filter with a reference added. Without this release each
    // name query would keep the filter alive for good.
    if (info.pFilter)
        info.pFilter->Release();
    *name = SysAllocString(info.achName);
    return *name ? S_OK : E_OUTOFMEMORY;
}

// The flag is written only together with S_OK; a missing pin answers S_FALSE and leaves it
// untouched.
HRESULT PinConnected(CBasePin* pin, long index, VARIANT_BOOL* connected) {
    if (!connected)
        return E_POINTER;
    if (index != 0)
        return E_INVALIDARG;
    if (!pin)
        return S_FALSE;
    *connected = pin->IsConnected() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT OneStream(long index, long* count) {
    if (!count)
        return E_POINTER;
    if (index != 0)
        return E_INVALIDARG;
    *count = 1;
    return S_OK;
}

}  // namespace

STDMETHODIMP CVideoFilter::get_InputPinName(long index, BSTR* name) {
    return PinName(GetPin(0), index, name);
}

STDMETHODIMP CVideoFilter::get_OutputPinName(long index, BSTR* name) {
    return PinName(GetPin(1), index, name);
}

STDMETHODIMP CVideoFilter::get_InputPinConnected(long index, VARIANT_BOOL* connected) {
    return PinConnected(GetPin(0), index, connected);
}

STDMETHODIMP CVideoFilter::get_OutputPinConnected(long index, VARIANT_BOOL* connected) {
    return PinConnected(GetPin(1), index, connected);
}

STDMETHODIMP CVideoFilter::get_InputPinStreamCount(long index, long* count) {
    return OneStream(index, count);
}

STDMETHODIMP CVideoFilter::get_OutputPinStreamCount(long index, long* count) {
    return OneStream(index, count);
}

namespace {

// The bitmap header of the pin's connected type; none when it is not connected.
const BITMAPINFOHEADER* ConnectedHeader(CBasePin* pin) {
    return pin && pin->IsConnected() ? GetBitmapInfoHeader(&pin->CurrentMediaType()) : nullptr;
}

// No connection is not an error: the answer is -1 with S_OK. For a connected 1920 by 1080 header,
// width selects 1920 and otherwise 1080 is returned; the height keeps whatever sign the header
// gives it.
HRESULT PictureSize(CBasePin* pin, long index, long* out, bool width) {
    if (!out)
        return E_POINTER;
    if (index != 0)
        return E_INVALIDARG;
    const BITMAPINFOHEADER* header = ConnectedHeader(pin);
    *out = !header ? -1 : width ? header->biWidth : header->biHeight;
    return S_OK;
}

}  // namespace

STDMETHODIMP CVideoFilter::get_InputWidth(long index, long* width) {
    return PictureSize(GetPin(0), index, width, true);
}

STDMETHODIMP CVideoFilter::get_InputHeight(long index, long* height) {
    return PictureSize(GetPin(0), index, height, false);
}
