// CVideoFilterOutputPin: the transcoding filter's output pin. The deferred-error pin
// does all the work; this class names the pin as the filter's own.
#pragma once

#include "multimedia/dshowflt/h265/transcoder/deferred_error_output_pin.h"

class CVideoFilterOutputPin : public CDeferredErrorOutputPin {
public:
    CVideoFilterOutputPin(const TCHAR* objectName, CDeferredErrorFilter* filter, HRESULT* phr,
                          LPCWSTR pinName);
    ~CVideoFilterOutputPin() override;
};
