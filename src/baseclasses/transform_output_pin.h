// CTransformOutputPin: the output pin of a CTransformFilter. It connects only after
// the input pin, proposes the filter's GetMediaType list and accepts what
// CheckTransform accepts against the input's type.
#pragma once

#include "baseclasses/base_output_pin.h"

class CTransformFilter;

class CTransformOutputPin : public CBaseOutputPin {
public:
    CTransformOutputPin(const TCHAR* objectName, CTransformFilter* filter, HRESULT* phr,
                        LPCWSTR pinName);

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
};
