#include "multimedia/dshowflt/h265/transcoder/filter_factory.h"

#include <new>

#include "multimedia/dshowflt/h265/transcoder/video_filter.h"

HRESULT CreateH265TranscoderFilter(IBaseFilter** out) {
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    HRESULT hr = S_OK;
    CVideoFilter* filter =
        new (std::nothrow) CVideoFilter(TEXT("Vorn H265 Transcoder"), nullptr, &hr);
    if (filter == nullptr)
        return E_OUTOFMEMORY;
    if (FAILED(hr)) {
        delete filter;
        return hr;
    }
    filter->AddRef();
    *out = filter;
    return S_OK;
}
