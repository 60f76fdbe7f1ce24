/*
 * Turns the outcome of each received sample into one answer for the upstream filter. ReceiveResult
 * stores a failure in m_errors and calls OnError, which clears the store and gives back the real
 * code in place of the marker. Only an own failure goes on to NotifyGraphOfError. Stored errors
 * are also dropped when streaming starts and at a new segment.
 */
#include "multimedia/dshowflt/h265/transcoder/deferred_error_filter.h"

#include <new>

#include "baseclasses/transform_input_pin.h"
#include "multimedia/dshowflt/h265/transcoder/deferred_error_output_pin.h"
#include "trace/trace.h"

CDeferredErrorFilter::CDeferredErrorFilter(const TCHAR* name, IUnknown* outer, REFCLSID clsid)
    : CTransformFilter(name, outer, clsid) {}

CTransformOutputPin* CDeferredErrorFilter::NewOutputPin(HRESULT* phr) {
    return new (std::nothrow)
        CDeferredErrorOutputPin(TEXT("Transform output pin"), this, phr, L"XForm Out");
}

// The marker answered here must pass through OnError before it leaves the filter.
HRESULT CDeferredErrorFilter::SetError(HRESULT hr) {
    return m_errors.SetError(hr);
}

HRESULT CDeferredErrorFilter::SetAbortError(HRESULT hr) {
    return m_errors.SetAbortError(hr);
}

HRESULT CDeferredErrorFilter::OnError(HRESULT hr) {
    return m_errors.Judge(hr, [this](HRESULT failure) { NotifyGraphOfError(failure); });
}

HRESULT CDeferredErrorFilter::NotifyGraphOfFilterError(HRESULT hr) {
    // Switching notification off silences only the trace and the event; NotifyGraphOfError still
    // marks the input pin and delivers end of stream.
    if (!m_bNotifyGraphOfError) {
        return hr;
    }
    TracePrintf("\n\n### NotifyGraphOfError(%p, %ls): hr=%s\n", static_cast<void*>(this),
                m_pName != nullptr ? m_pName : L"NULL", HResultToTraceText(hr));
    if (m_pSink != nullptr) {
        m_pSink->Notify(EC_ERRORABORT, hr, 0);
    }
    return hr;
}

HRESULT CDeferredErrorFilter::NotifyGraphOfError(HRESULT hr) {
    // Marked first, so that the input already refuses samples when the graph hears of the failure.
    if (m_pInput != nullptr) {
        m_pInput->SetRunTimeError(TRUE);
    }
    const HRESULT result = NotifyGraphOfFilterError(hr);
    if (m_pOutput != nullptr) {
        m_pOutput->DeliverEndOfStream();
    }
    return result;
}

void CDeferredErrorFilter::ClearErrors() {
    m_errors.Clear();
}

void CDeferredErrorFilter::EnableGraphErrorNotification(BOOL enable) {
    m_bNotifyGraphOfError = enable;
}

HRESULT CDeferredErrorFilter::ReceiveResult(HRESULT transformed, HRESULT delivered) {
    if (FAILED(transformed)) {
        SetAbortError(transformed);
        return OnError(transformed);
    }
    // A delivery that answers S_FALSE is stored too, since any nonzero code counts: SetError gives
    // the marker 0xFEDCBA98 and OnError turns it back into S_FALSE.
    if (transformed == S_OK)
        return OnError(SetError(delivered));
    // Other success codes pass through, and delivered is ignored.
    return OnError(transformed);
}

HRESULT CDeferredErrorFilter::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop,
                                         double dRate) {
    ClearErrors();
    if (m_pOutput == nullptr) {
        return S_OK;
    }
    return m_pOutput->DeliverNewSegment(tStart, tStop, dRate);
}

HRESULT CDeferredErrorFilter::StartStreaming() {
    ClearErrors();
    return S_OK;
}
