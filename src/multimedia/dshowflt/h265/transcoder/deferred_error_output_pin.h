// CDeferredErrorOutputPin: the output pin's part of the deferred errors, with the
// same contracts as CDeferredErrorFilter's on the pin's own two fields; an own
// failure is handed to the filter's NotifyGraphOfError.
#pragma once

#include "baseclasses/transform_output_pin.h"
#include "multimedia/dshowflt/h265/transcoder/deferred_errors.h"

class CDeferredErrorFilter;

class CDeferredErrorOutputPin : public CTransformOutputPin {
public:
    CDeferredErrorOutputPin(const TCHAR* objectName, CDeferredErrorFilter* filter, HRESULT* phr,
                            LPCWSTR pinName);

    virtual HRESULT SetError(HRESULT hr);
    virtual HRESULT SetAbortError(HRESULT hr);
    virtual HRESULT OnError(HRESULT hr);
    void ClearErrors();

protected:
    CDeferredErrorFilter* const m_pErrorFilter;
    CDeferredErrors m_errors;
};
