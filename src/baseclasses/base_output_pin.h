// CBaseOutputPin: an output pin that delivers through the connected pin's
// IMemInputPin. CompleteConnect chooses the allocator (DecideAllocator): the input
// pin's own first, else a CMemAllocator, sized by the subclass's DecideBufferSize.
// Active commits the allocator and Inactive decommits it, which wakes a GetBuffer
// waiting for a free sample.
#pragma once

#include "baseclasses/base_pin.h"

class CBaseOutputPin : public CBasePin {
public:
    CBaseOutputPin(const TCHAR* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* phr,
                   LPCWSTR pinName);
    ~CBaseOutputPin() override;

    // VFW_E_NO_TRANSPORT unless the other pin has IMemInputPin.
    HRESULT CheckConnect(IPin* pPin) override;
    HRESULT BreakConnect() override;
    HRESULT CompleteConnect(IPin* pReceivePin) override;

    virtual HRESULT DecideAllocator(IMemInputPin* pPin, IMemAllocator** ppAlloc);
    // Sets the allocator's properties from the input pin's request.
    virtual HRESULT DecideBufferSize(IMemAllocator* pAlloc,
                                     ALLOCATOR_PROPERTIES* ppropInputRequest) = 0;
    // Sizes the chosen allocator again, as DecideAllocator did, for a pin whose buffer
    // size follows what it was given since. S_OK while it has none.
    HRESULT ResizeAllocator();
    // A new CMemAllocator.
    virtual HRESULT InitAllocator(IMemAllocator** ppAlloc);

    virtual HRESULT GetDeliveryBuffer(IMediaSample** ppSample, REFERENCE_TIME* pStartTime,
                                      REFERENCE_TIME* pEndTime, DWORD dwFlags);
    virtual HRESULT Deliver(IMediaSample* pSample);
    virtual HRESULT DeliverEndOfStream();
    virtual HRESULT DeliverBeginFlush();
    virtual HRESULT DeliverEndFlush();
    virtual HRESULT DeliverNewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate);

    HRESULT Active() override;
    HRESULT Inactive() override;

    // An output pin is not sent these: E_UNEXPECTED.
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;

    IMemAllocator* Allocator() const { return m_pAllocator; }

protected:
    IMemAllocator* m_pAllocator = nullptr;  // owned reference
    IMemInputPin* m_pInputPin = nullptr;    // owned reference
};
