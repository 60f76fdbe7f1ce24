// CTransformInputPin: the input pin of a CTransformFilter. Its type checks and
// connection steps go to the filter; Receive and EndOfStream run under the filter's
// receive lock.
#pragma once

#include "baseclasses/base_input_pin.h"

class CTransformFilter;

class CTransformInputPin : public CBaseInputPin {
public:
    CTransformInputPin(const TCHAR* objectName, CTransformFilter* filter, HRESULT* phr,
                       LPCWSTR pinName);

    HRESULT CheckConnect(IPin* pPin) override;
    HRESULT BreakConnect() override;
    HRESULT CompleteConnect(IPin* pReceivePin) override;
    // CheckInputType, and CheckTransform against the output's type when the
    // output is connected.
    HRESULT CheckMediaType(const CMediaType* mtIn) override;
    HRESULT SetMediaType(const CMediaType* mt) override;
    // Upstream's allocator; a connected output is sized again, since the filter may size
    // its buffers by the input's. A size that cannot be had is the streaming's to report.
    STDMETHODIMP NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) override;

    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;

protected:
    CTransformFilter* const m_pTransformFilter;
};
