#include "multimedia/dshowflt/h265/transcoder/deferred_error_filter.h"

#include <new>

#include "baseclasses/com_ptr.h"
#include "baseclasses/transform_input_pin.h"
#include "multimedia/dshowflt/h265/transcoder/deferred_error_output_pin.h"
#include "trace/trace.h"

CDeferredErrorFilter::CDeferredErrorFilter(const TCHAR* name, IUnknown* outer, REFCLSID clsid)
    : CTransformFilter(name, outer, clsid) {}

CTransformOutputPin* CDeferredErrorFilter::NewOutputPin(HRESULT* phr) {
    return new (std::nothrow)
        CDeferredErrorOutputPin(TEXT("Transform output pin"), this, phr, L"XForm Out");
}

HRESULT CDeferredErrorFilter::SetError(HRESULT hr) {
    m_hrError = hr;
    return hr != S_OK ? E_ABORTED_BY_DOWNSTREAM_FILTER : S_OK;
}

HRESULT CDeferredErrorFilter::SetAbortError(HRESULT hr) {
    m_hrAbortError = hr;
    return hr != S_OK ? E_ABORTED_BY_THIS_FILTER : S_OK;
}

HRESULT CDeferredErrorFilter::OnError(HRESULT hr) {
    if (m_hrError != S_OK) {
        const HRESULT stored = m_hrError;
        ClearErrors();
        return stored;
    }
    if (m_hrAbortError != S_OK) {
        const HRESULT stored = m_hrAbortError;
        ClearErrors();
        NotifyGraphOfError(stored);
        return stored;
    }
    return hr;
}

HRESULT CDeferredErrorFilter::NotifyGraphOfFilterError(HRESULT hr) {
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
    m_hrError = S_OK;
    m_hrAbortError = S_OK;
}

void CDeferredErrorFilter::EnableGraphErrorNotification(BOOL enable) {
    m_bNotifyGraphOfError = enable;
}

HRESULT CDeferredErrorFilter::Receive(IMediaSample* pSample) {
    const AM_SAMPLE2_PROPERTIES* props = m_pInput->SampleProps();
    IMemInputPin* downstream = m_pOutput->ConnectedInput();
    if (downstream == nullptr) {
        return VFW_E_NOT_CONNECTED;
    }
    if (props->dwStreamId != AM_STREAM_MEDIA) {
        return downstream->Receive(pSample);
    }
    VtComPtr<IMediaSample> out;
    HRESULT hr = InitializeOutputSample(pSample, out.Out());
    if (FAILED(hr)) {
        return hr;
    }
    hr = Transform(pSample, out.Get());
    if (FAILED(hr)) {
        SetAbortError(hr);
        // The sample goes back before end of stream goes downstream.
        out.Reset();
        return OnError(hr);
    }
    if (hr == S_OK) {
        const HRESULT delivered = downstream->Receive(out.Get());
        m_bSampleSkipped = FALSE;
        out.Reset();
        return OnError(SetError(delivered));
    }
    out.Reset();
    if (hr == S_FALSE) {
        m_bSampleSkipped = TRUE;
        if (!m_bQualityChanged) {
            NotifyEvent(EC_QUALITY_CHANGE, 0, 0);
            m_bQualityChanged = TRUE;
        }
        return S_OK;
    }
    return OnError(hr);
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
