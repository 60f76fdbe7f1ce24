#include "baseclasses/transform_filter.h"

#include <cstddef>
#include <new>

#include "baseclasses/com_ptr.h"
#include "baseclasses/transform_input_pin.h"
#include "baseclasses/transform_output_pin.h"

// m_csFilter is constructed after the base class, so the base constructor may keep its address but
// must not lock it.
CTransformFilter::CTransformFilter(const TCHAR* name, IUnknown* outer, REFCLSID clsid)
    : CBaseFilter(name, outer, &m_csFilter, clsid) {}

CTransformFilter::~CTransformFilter() {
    delete m_pInput;
    delete m_pOutput;
}

int CTransformFilter::GetPinCount() {
    return 2;
}

CTransformInputPin* CTransformFilter::NewInputPin(HRESULT* phr) {
    return new (std::nothrow)
        CTransformInputPin(TEXT("Transform input pin"), this, phr, L"XForm In");
}

CTransformOutputPin* CTransformFilter::NewOutputPin(HRESULT* phr) {
    return new (std::nothrow)
        CTransformOutputPin(TEXT("Transform output pin"), this, phr, L"XForm Out");
}

// The factories report through hr as well as through the pointer: a pin can exist and still have
// failed to construct, so both are tested.
HRESULT CTransformFilter::CreatePins() {
    HRESULT hr = S_OK;
    if (m_pInput == nullptr) {
        m_pInput = NewInputPin(&hr);
    }
    if (m_pInput != nullptr && SUCCEEDED(hr) && m_pOutput == nullptr) {
        m_pOutput = NewOutputPin(&hr);
    }
    // Both pins or none.
    if (m_pInput == nullptr || m_pOutput == nullptr || FAILED(hr)) {
        // A pin that existed before this call is deleted too if its partner cannot be made.
        delete m_pOutput;
        m_pOutput = nullptr;
        delete m_pInput;
        m_pInput = nullptr;
        // A null pin with hr still S_OK means that the nothrow new found no memory.
        return FAILED(hr) ? hr : E_OUTOFMEMORY;
    }
    return S_OK;
}

CBasePin* CTransformFilter::GetPin(int n) {
    // Asking for either pin makes both, and even an index out of range does so before null is
    // returned.
    if (FAILED(CreatePins())) {
        return nullptr;
    }
    if (n == 0) {
        return m_pInput;
    }
    if (n == 1) {
        return m_pOutput;
    }
    return nullptr;
}

STDMETHODIMP CTransformFilter::Stop() {
    CAutoLock lock(&m_csFilter);
    if (m_State == State_Stopped) {
        return S_OK;
    }
    if (m_pInput == nullptr || !m_pInput->IsConnected() || m_pOutput == nullptr ||
        !m_pOutput->IsConnected()) {
        m_State = State_Stopped;
        m_bEOSDelivered = FALSE;
        return S_OK;
    }
    // Upstream may be waiting for one of our input buffers: release it first, so
    // that the sample it is delivering, which holds the receive lock, can end.
    m_pInput->Inactive();
    // A delivery may wait, with the receive lock held, for an output buffer that
    // downstream does not give back: taking the buffers away ends that wait.
    if (m_pOutput->Allocator() != nullptr)
        m_pOutput->Allocator()->Decommit();
    CAutoLock receiveLock(&m_csReceive);
    m_pOutput->Inactive();
    HRESULT hr = StopStreaming();
    if (SUCCEEDED(hr)) {
        m_State = State_Stopped;
        m_bEOSDelivered = FALSE;
    }
    return hr;
}

STDMETHODIMP CTransformFilter::Pause() {
    CAutoLock lock(&m_csFilter);
    HRESULT hr = S_OK;
    if (m_State == State_Paused) {
        // nothing to do
    } else if (m_pInput == nullptr || !m_pInput->IsConnected()) {
        // Nothing will come in, so downstream hears at once that nothing comes out.
        if (m_pOutput != nullptr && m_pOutput->IsConnected() && !m_bEOSDelivered) {
            m_pOutput->DeliverEndOfStream();
            // Prevents a second end of stream on a later Pause; Stop clears the flag.
            m_bEOSDelivered = TRUE;
        }
        m_State = State_Paused;
    } else if (m_pOutput == nullptr || !m_pOutput->IsConnected()) {
        m_State = State_Paused;
    } else {
        // Coming from running, streaming has already started and must not be started twice.
        if (m_State == State_Stopped) {
            CAutoLock receiveLock(&m_csReceive);
            hr = StartStreaming();
        }
        // After a failed start the base class is not called and the filter is not marked as
        // paused.
        if (SUCCEEDED(hr)) {
            hr = CBaseFilter::Pause();
        }
    }
    // Done on every Pause, so a new run of skips can raise the quality event again.
    m_bSampleSkipped = FALSE;
    m_bQualityChanged = FALSE;
    return hr;
}

HRESULT CTransformFilter::Transform(IMediaSample* /*pIn*/, IMediaSample* /*pOut*/) {
    // Reached only if a subclass overrides neither Transform nor the Receive that calls it; the
    // error then becomes the result of Receive.
    return E_UNEXPECTED;
}

HRESULT CTransformFilter::StartStreaming() {
    return S_OK;
}

HRESULT CTransformFilter::StopStreaming() {
    return S_OK;
}

HRESULT CTransformFilter::AlterQuality(Quality /*q*/) {
    return S_FALSE;
}

HRESULT CTransformFilter::SetMediaType(PIN_DIRECTION /*direction*/, const CMediaType* /*pmt*/) {
    return S_OK;
}

HRESULT CTransformFilter::CheckConnect(PIN_DIRECTION /*dir*/, IPin* /*pPin*/) {
    return S_OK;
}

HRESULT CTransformFilter::BreakConnect(PIN_DIRECTION /*dir*/) {
    return S_OK;
}

HRESULT CTransformFilter::CompleteConnect(PIN_DIRECTION /*direction*/, IPin* /*pReceivePin*/) {
    return S_OK;
}

HRESULT CTransformFilter::InitializeOutputSample(IMediaSample* pSample, IMediaSample** ppOutSample,
                                                 DWORD clearFlags) {
    *ppOutSample = nullptr;
    const AM_SAMPLE2_PROPERTIES* props = m_pInput->SampleProps();
    // The input's type change is removed because it describes the input format, not the output's.
    const DWORD copied = props->dwSampleFlags & ~(clearFlags | AM_SAMPLE_TYPECHANGED);
    // These flags tell the allocator about the sample before it hands out a buffer: whether one
    // was skipped just before it, and that it is no sync point.
    DWORD flags = m_bSampleSkipped ? AM_GBF_PREVFRAMESKIPPED : 0;
    if (!(props->dwSampleFlags & AM_SAMPLE_SPLICEPOINT)) {
        flags |= AM_GBF_NOTASYNCPOINT;
    }
    // Local copies, because the calls below take non-const pointers and the input's properties are
    // const.
    REFERENCE_TIME start = props->tStart;
    REFERENCE_TIME stop = props->tStop;
    VtComPtr<IMediaSample> out;
    HRESULT hr = m_pOutput->GetDeliveryBuffer(
        out.Out(), (props->dwSampleFlags & AM_SAMPLE_TIMEVALID) ? &start : nullptr,
        (props->dwSampleFlags & AM_SAMPLE_STOPVALID) ? &stop : nullptr, flags);
    if (FAILED(hr)) {
        return hr;
    }
    VtComPtr<IMediaSample2> out2;
    if (SUCCEEDED(out->QueryInterface(IID_IMediaSample2, out2.OutVoid()))) {
        AM_SAMPLE2_PROPERTIES outProps;
        // Reads only the fields before tStart, which brings in the output's own type change flag
        // and data length. The rest of outProps is unset until it is filled below.
        hr = out2->GetProperties(offsetof(AM_SAMPLE2_PROPERTIES, tStart),
                                 reinterpret_cast<BYTE*>(&outProps));
        if (FAILED(hr)) {
            return hr;
        }
        outProps.dwTypeSpecificFlags = props->dwTypeSpecificFlags;
        // Of the output's own flags only its type change survives; all others come from the input.
        outProps.dwSampleFlags = (outProps.dwSampleFlags & AM_SAMPLE_TYPECHANGED) | copied;
        outProps.tStart = props->tStart;
        outProps.tStop = props->tStop;
        // The write ends before dwStreamId, so the stream id, media type and buffer fields of the
        // output sample are left alone. cbData has to agree with the size passed.
        outProps.cbData = offsetof(AM_SAMPLE2_PROPERTIES, dwStreamId);
        hr = out2->SetProperties(offsetof(AM_SAMPLE2_PROPERTIES, dwStreamId),
                                 reinterpret_cast<BYTE*>(&outProps));
        if (FAILED(hr)) {
            return hr;
        }
    } else {
        // A sample without IMediaSample2 gets the same information through the individual setters,
        // and only for flags that are set.
        if (copied & AM_SAMPLE_TIMEVALID) {
            out->SetTime(&start, (copied & AM_SAMPLE_STOPVALID) ? &stop : nullptr);
        }
        if (copied & AM_SAMPLE_SPLICEPOINT) {
            out->SetSyncPoint(TRUE);
        }
        if (copied & AM_SAMPLE_DATADISCONTINUITY) {
            out->SetDiscontinuity(TRUE);
        }
        if (copied & AM_SAMPLE_PREROLL) {
            out->SetPreroll(TRUE);
        }
    }
    // Tests the input's flags rather than copied, so clearFlags has no influence here.
    if (props->dwSampleFlags & AM_SAMPLE_DATADISCONTINUITY) {
        m_bSampleSkipped = FALSE;
    }
    LONGLONG mediaStart = 0;
    LONGLONG mediaEnd = 0;
    // Only S_OK means that the media times are present; without them the output's are not touched.
    if (pSample != nullptr && pSample->GetMediaTime(&mediaStart, &mediaEnd) == S_OK) {
        out->SetMediaTime(&mediaStart, &mediaEnd);
    }
    *ppOutSample = out.Detach();
    return S_OK;
}

HRESULT CTransformFilter::Receive(IMediaSample* pSample) {
    const AM_SAMPLE2_PROPERTIES* props = m_pInput->SampleProps();
    IMemInputPin* downstream = m_pOutput->ConnectedInput();
    if (downstream == nullptr) {
        return VFW_E_NOT_CONNECTED;
    }
    // Data of another stream is no media to transform, so the input sample itself is passed on.
    if (props->dwStreamId != AM_STREAM_MEDIA) {
        return downstream->Receive(pSample);
    }
    VtComPtr<IMediaSample> out;
    HRESULT hr = InitializeOutputSample(pSample, out.Out(), 0);
    if (FAILED(hr)) {
        return hr;
    }
    hr = Transform(pSample, out.Get());
    HRESULT delivered = S_OK;
    if (hr == S_OK) {
        delivered = downstream->Receive(out.Get());
        // Cleared whatever downstream answered, so the next buffer request no longer reports a
        // skipped frame.
        m_bSampleSkipped = FALSE;
    }
    // Back before the result is judged, which may send end of stream downstream.
    out.Reset();
    // A skip is no error for upstream: it is remembered for the next buffer request, and the graph
    // is notified once until Pause resets m_bQualityChanged.
    if (hr == S_FALSE) {
        m_bSampleSkipped = TRUE;
        if (!m_bQualityChanged) {
            NotifyEvent(EC_QUALITY_CHANGE, 0, 0);
            m_bQualityChanged = TRUE;
        }
        return S_OK;
    }
    return ReceiveResult(hr, delivered);
}

HRESULT CTransformFilter::ReceiveResult(HRESULT transformed, HRESULT delivered) {
    // Compares with S_OK, not SUCCEEDED, so another success code from Transform is returned
    // itself; Receive delivered nothing in that case.
    return transformed == S_OK ? delivered : transformed;
}

HRESULT CTransformFilter::EndOfStream() {
    // Without an output pin there is nobody to tell, so this call and the flush and segment calls
    // below succeed without effect.
    if (m_pOutput == nullptr) {
        return S_OK;
    }
    return m_pOutput->DeliverEndOfStream();
}

HRESULT CTransformFilter::BeginFlush() {
    if (m_pOutput == nullptr) {
        return S_OK;
    }
    return m_pOutput->DeliverBeginFlush();
}

HRESULT CTransformFilter::EndFlush() {
    if (m_pOutput == nullptr) {
        return S_OK;
    }
    return m_pOutput->DeliverEndFlush();
}

HRESULT CTransformFilter::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) {
    if (m_pOutput == nullptr) {
        return S_OK;
    }
    return m_pOutput->DeliverNewSegment(tStart, tStop, dRate);
}
