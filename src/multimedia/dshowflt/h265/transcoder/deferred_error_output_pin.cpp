#include "multimedia/dshowflt/h265/transcoder/deferred_error_output_pin.h"

#include "multimedia/dshowflt/h265/transcoder/deferred_error_filter.h"

CDeferredErrorOutputPin::CDeferredErrorOutputPin(const TCHAR* objectName,
                                                 CDeferredErrorFilter* filter, HRESULT* phr,
                                                 LPCWSTR pinName)
    : CTransformOutputPin(objectName, filter, phr, pinName), m_pErrorFilter(filter) {}

HRESULT CDeferredErrorOutputPin::SetError(HRESULT hr) {
    m_hrError = hr;
    return hr != S_OK ? E_ABORTED_BY_DOWNSTREAM_FILTER : S_OK;
}

HRESULT CDeferredErrorOutputPin::SetAbortError(HRESULT hr) {
    m_hrAbortError = hr;
    return hr != S_OK ? E_ABORTED_BY_THIS_FILTER : S_OK;
}

HRESULT CDeferredErrorOutputPin::OnError(HRESULT hr) {
    if (m_hrError != S_OK) {
        const HRESULT stored = m_hrError;
        ClearErrors();
        return stored;
    }
    if (m_hrAbortError != S_OK) {
        const HRESULT stored = m_hrAbortError;
        ClearErrors();
        if (m_pErrorFilter != nullptr) {
            // Always written, whatever the trace switches say.
            OutputDebugStringA("\nCBaseOutputPin::OnError - calling NotifyGraphOnError");
            m_pErrorFilter->NotifyGraphOfError(stored);
        }
        return stored;
    }
    return hr;
}

void CDeferredErrorOutputPin::ClearErrors() {
    m_hrError = S_OK;
    m_hrAbortError = S_OK;
}
