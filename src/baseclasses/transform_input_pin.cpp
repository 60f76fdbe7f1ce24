/*
 * Passes what upstream asks of the input pin on to the owning filter, with the base pin's own step
 * placed before or after it. The flush calls hold m_csFilter while Receive and EndOfStream hold
 * m_csReceive, so a flush can begin while a sample is still being transformed. The output pin is
 * looked up through the filter at each use, since it may be null or unconnected.
 */
#include "baseclasses/transform_input_pin.h"

#include "baseclasses/transform_filter.h"
#include "baseclasses/transform_output_pin.h"

CTransformInputPin::CTransformInputPin(const TCHAR* objectName, CTransformFilter* filter,
                                       HRESULT* phr, LPCWSTR pinName)
    : CBaseInputPin(objectName, filter, &filter->m_csFilter, phr, pinName),
      m_pTransformFilter(filter) {}

HRESULT CTransformInputPin::CheckConnect(IPin* pPin) {
    // The filter can veto the connection before the base pin's checks run.
    HRESULT hr = m_pTransformFilter->CheckConnect(PINDIR_INPUT, pPin);
    if (FAILED(hr)) {
        return hr;
    }
    return CBaseInputPin::CheckConnect(pPin);
}

HRESULT CTransformInputPin::BreakConnect() {
    // The filter's result is dropped, so a failure there cannot keep the base pin from its own
    // part of the disconnect.
    m_pTransformFilter->BreakConnect(PINDIR_INPUT);
    return CBaseInputPin::BreakConnect();
}

HRESULT CTransformInputPin::CompleteConnect(IPin* pReceivePin) {
    HRESULT hr = m_pTransformFilter->CompleteConnect(PINDIR_INPUT, pReceivePin);
    if (FAILED(hr)) {
        return hr;
    }
    return CBaseInputPin::CompleteConnect(pReceivePin);
}

HRESULT CTransformInputPin::CheckMediaType(const CMediaType* mtIn) {
    HRESULT hr = m_pTransformFilter->CheckInputType(mtIn);
    // S_FALSE counts as a refusal too, which a FAILED test would let through.
    if (hr != S_OK) {
        return hr;
    }
    CTransformOutputPin* output = m_pTransformFilter->m_pOutput;
    if (output != nullptr && output->IsConnected()) {
        return m_pTransformFilter->CheckTransform(mtIn, &output->CurrentMediaType());
    }
    return S_OK;
}

HRESULT CTransformInputPin::SetMediaType(const CMediaType* mt) {
    HRESULT hr = CBasePin::SetMediaType(mt);
    if (FAILED(hr)) {
        return hr;
    }
    return m_pTransformFilter->SetMediaType(PINDIR_INPUT, mt);
}

STDMETHODIMP CTransformInputPin::NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) {
    HRESULT hr = CBaseInputPin::NotifyAllocator(pAllocator, bReadOnly);
    if (FAILED(hr)) {
        return hr;
    }
    CTransformOutputPin* output = m_pTransformFilter->m_pOutput;
    if (output != nullptr && output->IsConnected()) {
        output->ResizeAllocator();
    }
    return S_OK;
}

STDMETHODIMP CTransformInputPin::Receive(IMediaSample* pSample) {
    CAutoLock lock(&m_pTransformFilter->m_csReceive);
    HRESULT hr = CBaseInputPin::Receive(pSample);
    // The base answers S_FALSE, a success code, while flushing. Comparing with S_OK keeps such a
    // sample from the filter.
    if (hr != S_OK) {
        return hr;
    }
    return m_pTransformFilter->Receive(pSample);
}

STDMETHODIMP CTransformInputPin::EndOfStream() {
    CAutoLock lock(&m_pTransformFilter->m_csReceive);
    // Checked under the receive lock, so the end of stream waits for a sample in progress and
    // cannot overtake it.
    HRESULT hr = CheckStreaming();
    if (hr != S_OK) {
        return hr;
    }
    return m_pTransformFilter->EndOfStream();
}

STDMETHODIMP CTransformInputPin::BeginFlush() {
    CAutoLock lock(&m_pTransformFilter->m_csFilter);
    CTransformOutputPin* output = m_pTransformFilter->m_pOutput;
    if (!IsConnected() || output == nullptr || !output->IsConnected()) {
        return VFW_E_NOT_CONNECTED;
    }
    // The base pin goes first so that it refuses new samples before the flush travels downstream.
    HRESULT hr = CBaseInputPin::BeginFlush();
    if (FAILED(hr)) {
        return hr;
    }
    return m_pTransformFilter->BeginFlush();
}

STDMETHODIMP CTransformInputPin::EndFlush() {
    CAutoLock lock(&m_pTransformFilter->m_csFilter);
    CTransformOutputPin* output = m_pTransformFilter->m_pOutput;
    if (!IsConnected() || output == nullptr || !output->IsConnected()) {
        return VFW_E_NOT_CONNECTED;
    }
    // The reverse order of BeginFlush: downstream leaves the flush before this pin accepts samples
    // again.
    HRESULT hr = m_pTransformFilter->EndFlush();
    if (FAILED(hr)) {
        return hr;
    }
    return CBaseInputPin::EndFlush();
}

STDMETHODIMP CTransformInputPin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop,
                                            double dRate) {
    CBasePin::NewSegment(tStart, tStop, dRate);
    return m_pTransformFilter->NewSegment(tStart, tStop, dRate);
}
