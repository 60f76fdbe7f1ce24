/*
 * Ties the output side to the input side: connecting, checking a type and proposing types each
 * need a connected input first, and the decisions are then the filter's. Seeking requests go to
 * one helper object, made without a lock and kept until the pin is destroyed. Quality messages
 * travel against the data, to the filter first and then through the input pin.
 */
#include "baseclasses/transform_output_pin.h"

#include <new>

#include "baseclasses/seeking_pass_through.h"
#include "baseclasses/transform_filter.h"
#include "baseclasses/transform_input_pin.h"

CTransformOutputPin::CTransformOutputPin(const TCHAR* objectName, CTransformFilter* filter,
                                         HRESULT* phr, LPCWSTR pinName)
    : CBaseOutputPin(objectName, filter, &filter->m_csFilter, phr, pinName),
      m_pTransformFilter(filter) {}

CTransformOutputPin::~CTransformOutputPin() {
    delete m_pSeeking.load();
}

STDMETHODIMP CTransformOutputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    if (riid == IID_IMediaSeeking || riid == IID_IMediaPosition) {
        CSeekingPassThrough* seeking = Seeking();
        if (seeking == nullptr) {
            *ppv = nullptr;
            return E_OUTOFMEMORY;
        }
        return seeking->NonDelegatingQueryInterface(riid, ppv);
    }
    return CBaseOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

CSeekingPassThrough* CTransformOutputPin::Seeking() {
    CSeekingPassThrough* seeking = m_pSeeking.load();
    if (seeking != nullptr) {
        return seeking;
    }
    // No lock: of two threads asking first, the one that stores second takes the
    // first one's object and deletes its own.
    auto* made = new (std::nothrow)
        CSeekingPassThrough(TEXT("Seeking pass-through"), GetOwner(), m_pTransformFilter->m_pInput);
    if (made == nullptr) {
        return nullptr;
    }
    // On failure the exchange writes the stored pointer into seeking. If thread A stores P1 while
    // B holds P2, B's exchange fails, seeking becomes P1 and P2 is deleted, so both return P1. The
    // strong form matters: a weak one may fail with the field still null, and this would then
    // return null.
    if (!m_pSeeking.compare_exchange_strong(seeking, made)) {
        delete made;
    } else {
        seeking = made;
    }
    return seeking;
}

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
    // As on the input pin, the filter's result does not stop the base pin's disconnect.
    m_pTransformFilter->BreakConnect(PINDIR_OUTPUT);
    return CBaseOutputPin::BreakConnect();
}

HRESULT CTransformOutputPin::CompleteConnect(IPin* pReceivePin) {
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
    // The counterpart of the input pin's check: here the input type is the settled one and the
    // output type the candidate.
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
        // A success code that ends the enumeration, so a caller sees an empty list and no error.
        return VFW_S_NO_MORE_ITEMS;
    }
    return m_pTransformFilter->GetMediaType(position, pMediaType);
}

STDMETHODIMP CTransformOutputPin::Notify(IBaseFilter* /*pSender*/, Quality q) {
    HRESULT hr = m_pTransformFilter->AlterQuality(q);
    // Only S_FALSE sends the message on. S_OK and failures alike end it here and go back to the
    // sender.
    if (hr != S_FALSE) {
        return hr;
    }
    CTransformInputPin* input = m_pTransformFilter->m_pInput;
    if (input == nullptr) {
        return VFW_E_NOT_FOUND;
    }
    return input->PassNotify(q);
}
