/*
 * Creates the filter for COM's class factory and for direct callers, both through CreateInstance.
 */
#include "multimedia/dshowflt/h265/transcoder/filter_factory.h"

#include <new>

#include "multimedia/dshowflt/h265/transcoder/video_filter.h"

CUnknown* WINAPI CVideoFilter::CreateInstance(IUnknown* outer, HRESULT* phr) {
    CVideoFilter* filter = new (std::nothrow) CVideoFilter(nullptr, outer, phr);
    // Other failures come from the constructor through phr with a non-null object, so callers must
    // check both.
    if (filter == nullptr && phr != nullptr)
        *phr = E_OUTOFMEMORY;
    return filter;
}

HRESULT CreateH265TranscoderFilter(IBaseFilter** out) {
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    HRESULT hr = S_OK;
    CUnknown* object = CVideoFilter::CreateInstance(nullptr, &hr);
    if (object == nullptr)
        return hr;
    CVideoFilter* filter = static_cast<CVideoFilter*>(object);
    if (FAILED(hr)) {
        // No reference has been taken yet, so the object is deleted directly, not released.
        delete filter;
        return hr;
    }
    // The new object starts with a count of zero; this is the caller's reference.
    filter->AddRef();
    *out = filter;
    return S_OK;
}
