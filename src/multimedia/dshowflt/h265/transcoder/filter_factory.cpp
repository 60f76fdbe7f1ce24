#include "multimedia/dshowflt/h265/transcoder/filter_factory.h"

HRESULT CreateH265TranscoderFilter(IBaseFilter** out) {
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    return E_NOTIMPL;
}
