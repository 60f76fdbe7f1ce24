/*
 * Receives samples from an upstream pin, checks each one and leaves its properties in
 * m_SampleProps for a subclass to read. GetAllocator offers an allocator, and NotifyAllocator
 * stores the one the upstream pin settles on. Receive runs CheckStreaming first, then fills the
 * properties, then tests a changed media type; a type it cannot take sets m_bRunTimeError, which
 * CheckStreaming reports for later samples until EndFlush or Inactive clears it. GetAllocator,
 * NotifyAllocator and the flush calls take m_pLock; Receive does not.
 */
#include "baseclasses/base_input_pin.h"

#include <cstring>

#include "baseclasses/base_filter.h"
#include "baseclasses/com_ptr.h"
#include "baseclasses/mem_allocator.h"

CBaseInputPin::CBaseInputPin(const TCHAR* objectName, CBaseFilter* filter, CCritSec* lock,
                             HRESULT* phr, LPCWSTR pinName)
    : CBasePin(objectName, filter, lock, phr, pinName, PINDIR_INPUT) {
    std::memset(&m_SampleProps, 0, sizeof(m_SampleProps));
}

CBaseInputPin::~CBaseInputPin() {
    if (m_pAllocator != nullptr) {
        m_pAllocator->Release();
    }
}

STDMETHODIMP CBaseInputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    if (riid == IID_IMemInputPin) {
        return GetInterface(static_cast<IMemInputPin*>(this), ppv);
    }
    return CBasePin::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CBaseInputPin::GetAllocator(IMemAllocator** ppAllocator) {
    if (ppAllocator == nullptr) {
        return E_POINTER;
    }
    CAutoLock lock(m_pLock);
    if (m_pAllocator == nullptr) {
        HRESULT hr = CMemAllocator::Create(&m_pAllocator);
        if (FAILED(hr)) {
            *ppAllocator = nullptr;
            return hr;
        }
    }
    *ppAllocator = m_pAllocator;
    m_pAllocator->AddRef();
    return S_OK;
}

STDMETHODIMP CBaseInputPin::NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) {
    if (pAllocator == nullptr) {
        return E_POINTER;
    }
    CAutoLock lock(m_pLock);
    // pAllocator may be the very one GetAllocator handed out; taking the new reference before
    // dropping the old one keeps it alive.
    pAllocator->AddRef();
    if (m_pAllocator != nullptr) {
        m_pAllocator->Release();
    }
    m_pAllocator = pAllocator;
    m_bReadOnly = bReadOnly;
    return S_OK;
}

STDMETHODIMP CBaseInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES* /*pProps*/) {
    // pProps is left untouched; CBaseOutputPin::DecideAllocator ignores this answer and works from
    // its zeroed request.
    return E_NOTIMPL;
}

HRESULT CBaseInputPin::CheckStreaming() {
    // The order decides when several conditions hold: a stopped pin that is also flushing answers
    // VFW_E_WRONG_STATE, not S_FALSE.
    if (IsStopped()) {
        return VFW_E_WRONG_STATE;
    }
    if (m_bFlushing) {
        return S_FALSE;
    }
    if (m_bRunTimeError) {
        return VFW_E_RUNTIME_ERROR;
    }
    return S_OK;
}

STDMETHODIMP CBaseInputPin::Receive(IMediaSample* pSample) {
    if (pSample == nullptr) {
        return E_POINTER;
    }
    HRESULT hr = CheckStreaming();
    // S_FALSE counts as a refusal too, so the test is against S_OK and not FAILED: samples
    // arriving during a flush are turned away.
    if (hr != S_OK) {
        return hr;
    }
    VtComPtr<IMediaSample2> sample2;
    if (SUCCEEDED(pSample->QueryInterface(IID_IMediaSample2, sample2.OutVoid()))) {
        hr = sample2->GetProperties(sizeof(m_SampleProps), reinterpret_cast<BYTE*>(&m_SampleProps));
        if (FAILED(hr)) {
            return hr;
        }
    } else {
        // A sample without IMediaSample2: its properties one call at a time.
        AM_SAMPLE2_PROPERTIES& p = m_SampleProps;
        std::memset(&p, 0, sizeof(p));
        p.cbData = sizeof(p);
        hr = pSample->GetTime(&p.tStart, &p.tStop);
        if (SUCCEEDED(hr)) {
            p.dwSampleFlags |= AM_SAMPLE_TIMEVALID;
            // GetTime succeeds with VFW_S_NO_STOP_TIME when only the start is set; the start is
            // then valid and the stop flag stays clear.
            if (hr == S_OK) {
                p.dwSampleFlags |= AM_SAMPLE_STOPVALID;
            }
        }
        if (pSample->IsSyncPoint() == S_OK) {
            p.dwSampleFlags |= AM_SAMPLE_SPLICEPOINT;
        }
        if (pSample->IsPreroll() == S_OK) {
            p.dwSampleFlags |= AM_SAMPLE_PREROLL;
        }
        if (pSample->IsDiscontinuity() == S_OK) {
            p.dwSampleFlags |= AM_SAMPLE_DATADISCONTINUITY;
        }
        if (pSample->GetMediaType(&p.pMediaType) == S_OK) {
            p.dwSampleFlags |= AM_SAMPLE_TYPECHANGED;
            // Only the check below looks at it; the sample's own type is gone
            // once the sample is released.
        }
        pSample->GetPointer(&p.pbBuffer);
        p.lActual = pSample->GetActualDataLength();
        p.cbBuffer = pSample->GetSize();
        p.dwStreamId = AM_STREAM_MEDIA;
    }
    // hr may still hold GetTime's failure for a sample without times, which is no reason to refuse
    // the sample.
    hr = S_OK;
    if ((m_SampleProps.dwSampleFlags & AM_SAMPLE_TYPECHANGED) && m_SampleProps.pMediaType) {
        CMediaType changed(*m_SampleProps.pMediaType, &hr);
        if (SUCCEEDED(hr) && CheckMediaType(&changed) != S_OK) {
            // A type this pin cannot take: the stream ends here. End of stream goes
            // first, while the pin still passes its streaming checks.
            EndOfStream();
            m_bRunTimeError = TRUE;
            m_pFilter->NotifyEvent(EC_ERRORABORT, VFW_E_TYPE_NOT_ACCEPTED, 0);
            hr = VFW_E_INVALIDMEDIATYPE;
        }
    }
    // On the fallback path GetMediaType allocated this type for the caller, so it is freed here;
    // from IMediaSample2 it belongs to the sample and must be left alone. After the fallback
    // AM_SAMPLE_TYPECHANGED stays set beside a NULL type pointer, so readers of SampleProps have
    // to check the pointer.
    if (!sample2) {
        DeleteMediaType(m_SampleProps.pMediaType);
        m_SampleProps.pMediaType = nullptr;
    }
    return hr;
}

STDMETHODIMP CBaseInputPin::ReceiveMultiple(IMediaSample** pSamples, long nSamples,
                                            long* nSamplesProcessed) {
    if (pSamples == nullptr || nSamplesProcessed == nullptr) {
        return E_POINTER;
    }
    HRESULT hr = S_OK;
    *nSamplesProcessed = 0;
    while (nSamples-- > 0) {
        // The count doubles as the index and leaves out the sample that was refused: if the third
        // of five gets S_FALSE, the caller sees 2 and S_FALSE.
        hr = Receive(pSamples[*nSamplesProcessed]);
        if (hr != S_OK) {
            break;
        }
        ++*nSamplesProcessed;
    }
    return hr;
}

STDMETHODIMP CBaseInputPin::ReceiveCanBlock() {
    int outputs = 0;
    int count = m_pFilter->GetPinCount();
    for (int i = 0; i < count; ++i) {
        CBasePin* pin = m_pFilter->GetPin(i);
        PIN_DIRECTION dir;
        if (pin == nullptr || FAILED(pin->QueryDirection(&dir)) || dir != PINDIR_OUTPUT) {
            continue;
        }
        // Unconnected outputs count too: a filter whose only output is unconnected ends with
        // outputs == 1 and answers S_FALSE.
        ++outputs;
        IPin* connected = pin->GetConnected();
        if (connected == nullptr) {
            continue;
        }
        VtComPtr<IMemInputPin> input;
        if (FAILED(connected->QueryInterface(IID_IMemInputPin, input.OutVoid())) ||
            input->ReceiveCanBlock() != S_FALSE) {
            return S_OK;
        }
    }
    // A filter with no output pins renders, and rendering may wait.
    return outputs == 0 ? S_OK : S_FALSE;
}

STDMETHODIMP CBaseInputPin::BeginFlush() {
    CAutoLock lock(m_pLock);
    m_bFlushing = TRUE;
    return S_OK;
}

STDMETHODIMP CBaseInputPin::EndFlush() {
    CAutoLock lock(m_pLock);
    m_bFlushing = FALSE;
    m_bRunTimeError = FALSE;
    return S_OK;
}

HRESULT CBaseInputPin::PassNotify(Quality& q) {
    // A sink that was set takes over entirely; upstream is not asked even when the sink's Notify
    // fails.
    if (m_pQSink != nullptr) {
        return m_pQSink->Notify(m_pFilter, q);
    }
    if (m_Connected == nullptr) {
        return VFW_E_NOT_FOUND;
    }
    VtComPtr<IQualityControl> upstream;
    if (FAILED(m_Connected->QueryInterface(IID_IQualityControl, upstream.OutVoid()))) {
        return VFW_E_NOT_FOUND;
    }
    return upstream->Notify(m_pFilter, q);
}

HRESULT CBaseInputPin::BreakConnect() {
    if (m_pAllocator != nullptr) {
        m_pAllocator->Release();
        m_pAllocator = nullptr;
    }
    return S_OK;
}

HRESULT CBaseInputPin::Inactive() {
    // Both flags are cleared before the allocator check, so a pin without an allocator is still
    // reset. With a CBaseAllocator, the Decommit below also wakes threads waiting in GetBuffer.
    m_bRunTimeError = FALSE;
    m_bFlushing = FALSE;
    if (m_pAllocator == nullptr) {
        return VFW_E_NO_ALLOCATOR;
    }
    return m_pAllocator->Decommit();
}
