// Questions about pins and the filters that own them, through the DirectShow
// interfaces; every interface obtained is released.
#pragma once

#include <strmif.h>

// Renderer kinds of GetPinRendererKind.
enum : int {
    RENDERER_OTHER = 0,
    RENDERER_VMR = 1,
    RENDERER_EVR = 2,
    RENDERER_OVERLAY_MIXER = 3,
    RENDERER_VIDEO_RENDERER = 4,
};

// Media classes of GetPinMediaClass.
enum : int {
    MEDIA_CLASS_NONE = 0,
    MEDIA_CLASS_VIDEO = 1,
    MEDIA_CLASS_AUDIO = 2,
    MEDIA_CLASS_OTHER = 3,
};

// The owning filter's CLSID; QueryPinInfo's failure, or E_POINTER without a filter.
HRESULT GetPinFilterClassID(IPin* pin, CLSID* clsid);
// The owning filter's name as a new BSTR (SysFreeString), or NULL.
BSTR GetPinFilterName(IPin* pin);
// The owning filter's name equals name exactly; FALSE on every failure.
BOOL PinFilterNameEquals(IPin* pin, const wchar_t* name);
int GetPinRendererKind(IPin* pin);
// The major type of the pin's connection; MEDIA_CLASS_NONE without one.
int GetPinMediaClass(IPin* pin);

// The frame rate of the pin's connection (GetFrameRate of its type), looking upstream
// when that gives none. *fps is 0 and the result VFW_E_NOT_CONNECTED when no connected
// video input upstream gives a rate.
HRESULT GetPinFrameRate(IPin* pin, double* fps);
// GetPinFrameRate of the filter's first connected video input pin that gives one.
HRESULT GetFilterInputFrameRate(IBaseFilter* filter, double* fps);
