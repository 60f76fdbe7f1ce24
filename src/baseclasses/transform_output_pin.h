// CTransformOutputPin: the output pin of a CTransformFilter. It connects only after
// the input pin, proposes the filter's GetMediaType list and accepts what
// CheckTransform accepts against the input's type. It answers IMediaSeeking and
// IMediaPosition by handing them to the pin connected to the filter's input
// (CSeekingPassThrough), so that a renderer's seek reaches the source.
#pragma once

#include <atomic>

#include "baseclasses/base_output_pin.h"

class CSeekingPassThrough;
class CTransformFilter;

class CTransformOutputPin : public CBaseOutputPin {
public:
    CTransformOutputPin(const TCHAR* objectName, CTransformFilter* filter, HRESULT* phr,
                        LPCWSTR pinName);
    ~CTransformOutputPin() override;

    // IMediaSeeking and IMediaPosition besides the base pin's; E_OUTOFMEMORY when the
    // object answering for them cannot be made.
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // E_UNEXPECTED while the input pin is unconnected.
    HRESULT CheckConnect(IPin* pPin) override;
    HRESULT BreakConnect() override;
    HRESULT CompleteConnect(IPin* pReceivePin) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override;
    HRESULT CheckMediaType(const CMediaType* mtOut) override;
    HRESULT SetMediaType(const CMediaType* pmt) override;
    // Nothing while the input is unconnected.
    HRESULT GetMediaType(int position, CMediaType* pMediaType) override;

    // The filter's AlterQuality, else the message goes upstream.
    STDMETHODIMP Notify(IBaseFilter* pSender, Quality q) override;

    IMemInputPin* ConnectedInput() const { return m_pInputPin; }

protected:
    CTransformFilter* const m_pTransformFilter;

private:
    // Made at the first request for it; null when that fails.
    CSeekingPassThrough* Seeking();

    std::atomic<CSeekingPassThrough*> m_pSeeking{nullptr};  // owned
};
