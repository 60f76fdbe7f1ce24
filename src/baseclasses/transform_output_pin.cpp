/*
 * Drives the output side of the filter, where everything depends on the input pin: without a
 * connected input there is no source type, so connecting, type checks and type enumeration each
 * answer that no output is possible. With one, the decisions go to the filter, which compares a
 * proposed type with the input's current type. Quality messages travel the other way, from the
 * downstream pin through the filter to the input pin.
 */
#include "baseclasses/transform_output_pin.h"

#include "baseclasses/transform_filter.h"
#include "baseclasses/transform_input_pin.h"

CTransformOutputPin::CTransformOutputPin(const TCHAR* objectName, CTransformFilter* filter,
                                         HRESULT* phr, LPCWSTR pinName)
    : CBaseOutputPin(objectName, filter, &filter->m_csFilter, phr, pinName),
      m_pTransformFilter(filter) {}

HRESULT CTransformOutputPin::CheckConnect(IPin* pPin) {
    CTransformInputPin* input = m_pTransformFilter->m_pInput;
    if (input == nullptr || !input->IsConnected()) {
        return E_UNEXPECTED;
    }
    HRESULT hr = m_pTransformFilter->CheckConnect(PINDIR_OUTPUT, pPin);
    if (FAILED(hr)) {
        return hr;
    }
    return CBaseOutputPin::CheckConnect(pPin);
}

HRESULT CTransformOutputPin::BreakConnect() {
    m_pTransformFilter->BreakConnect(PINDIR_OUTPUT);
    return CBaseOutputPin::BreakConnect();
}

HRESULT CTransformOutputPin::CompleteConnect(IPin* pReceivePin) {
    // The filter can still veto the connection here, before the base class does its part of
    // completing it.
    HRESULT hr = m_pTransformFilter->CompleteConnect(PINDIR_OUTPUT, pReceivePin);
    if (FAILED(hr)) {
        return hr;
    }
    return CBaseOutputPin::CompleteConnect(pReceivePin);
}

HRESULT CTransformOutputPin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) {
    return m_pTransformFilter->DecideBufferSize(pAlloc, pProp);
}

HRESULT CTransformOutputPin::CheckMediaType(const CMediaType* mtOut) {
    CTransformInputPin* input = m_pTransformFilter->m_pInput;
    if (input == nullptr || !input->IsConnected()) {
        return E_INVALIDARG;
    }
    // CurrentMediaType is meaningful only on a connected pin, hence the check above.
    return m_pTransformFilter->CheckTransform(&input->CurrentMediaType(), mtOut);
}

HRESULT CTransformOutputPin::SetMediaType(const CMediaType* pmt) {
    HRESULT hr = CBasePin::SetMediaType(pmt);
    if (FAILED(hr)) {
        return hr;
    }
    return m_pTransformFilter->SetMediaType(PINDIR_OUTPUT, pmt);
}

HRESULT CTransformOutputPin::GetMediaType(int position, CMediaType* pMediaType) {
    CTransformInputPin* input = m_pTransformFilter->m_pInput;
    if (input == nullptr || !input->IsConnected()) {
        // This is a success code, so a caller that enumerates types sees an empty list and not an
        // error.
        return VFW_S_NO_MORE_ITEMS;
    }
    return m_pTransformFilter->GetMediaType(position, pMediaType);
}

STDMETHODIMP CTransformOutputPin::Notify(IBaseFilter* /*pSender*/, Quality q) {
    HRESULT hr = m_pTransformFilter->AlterQuality(q);
    // S_FALSE is the filter's way of saying that it did not handle the message. Any other result,
    // a failure included, ends the matter here.
    if (hr != S_FALSE) {
        return hr;
    }
    CTransformInputPin* input = m_pTransformFilter->m_pInput;
    if (input == nullptr) {
        return VFW_E_NOT_FOUND;
    }
    return input->PassNotify(q);
}
