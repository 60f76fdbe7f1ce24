/*
 * Keeps a second error store, separate from the filter's, for operations judged at the output pin.
 * SetError and SetAbortError fill it, and OnError empties it and answers the stored code.
 */
#include "multimedia/dshowflt/h265/transcoder/deferred_error_output_pin.h"

#include "multimedia/dshowflt/h265/transcoder/deferred_error_filter.h"

CDeferredErrorOutputPin::CDeferredErrorOutputPin(const TCHAR* objectName,
                                                 CDeferredErrorFilter* filter, HRESULT* phr,
                                                 LPCWSTR pinName)
    : CTransformOutputPin(objectName, filter, phr, pinName), m_pErrorFilter(filter) {}

HRESULT CDeferredErrorOutputPin::SetError(HRESULT hr) {
    return m_errors.SetError(hr);
}

HRESULT CDeferredErrorOutputPin::SetAbortError(HRESULT hr) {
    return m_errors.SetAbortError(hr);
}

HRESULT CDeferredErrorOutputPin::OnError(HRESULT hr) {
    // Judge clears both fields before it runs this lambda, so a nested OnError on this pin, for
    // instance during the end of stream the filter delivers, finds nothing stored.
    return m_errors.Judge(hr, [this](HRESULT failure) {
        if (m_pErrorFilter != nullptr) {
            // Always written, whatever the trace switches say.
            OutputDebugStringA("\nCBaseOutputPin::OnError - calling NotifyGraphOnError");
            m_pErrorFilter->NotifyGraphOfError(failure);
        }
    });
}

void CDeferredErrorOutputPin::ClearErrors() {
    m_errors.Clear();
}
