// CBaseInputPin: an input pin with IMemInputPin. It keeps the allocator the
// upstream pin chose, the flushing state and the run-time error state, and the
// properties of the sample being received (SampleProps).
#pragma once

#include "baseclasses/base_pin.h"

class CBaseInputPin : public CBasePin, public IMemInputPin {
public:
    CBaseInputPin(const TCHAR* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* phr,
                  LPCWSTR pinName);
    ~CBaseInputPin() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IMemInputPin
    // The allocator told by NotifyAllocator, else a new CMemAllocator.
    STDMETHODIMP GetAllocator(IMemAllocator** ppAllocator) override;
    STDMETHODIMP NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) override;
    STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps) override;
    // The checks every sample passes (CheckStreaming, a changed media type) and
    // SampleProps; S_OK when a subclass may take the sample.
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    // Receive for each sample, up to the first that does not answer S_OK.
    STDMETHODIMP ReceiveMultiple(IMediaSample** pSamples, long nSamples,
                                 long* nSamplesProcessed) override;
    // S_FALSE only when every connected output pin of the filter delivers to a pin
    // that does not block.
    STDMETHODIMP ReceiveCanBlock() override;

    STDMETHODIMP BeginFlush() override;
    // Ends the flush and clears the run-time error.
    STDMETHODIMP EndFlush() override;

    // VFW_E_WRONG_STATE when stopped, S_FALSE while flushing, VFW_E_RUNTIME_ERROR
    // after a run-time error, else S_OK.
    virtual HRESULT CheckStreaming();
    // Passes a quality message to the sink set by SetSink, else upstream.
    HRESULT PassNotify(Quality& q);

    HRESULT BreakConnect() override;
    // Leaves the flush and the run-time error, and decommits the allocator.
    HRESULT Inactive() override;

    BOOL IsReadOnly() const { return m_bReadOnly; }
    BOOL IsFlushing() const { return m_bFlushing; }
    AM_SAMPLE2_PROPERTIES* SampleProps() { return &m_SampleProps; }

protected:
    IMemAllocator* m_pAllocator = nullptr;  // owned reference
    BOOL m_bReadOnly = FALSE;
    BOOL m_bFlushing = FALSE;
    AM_SAMPLE2_PROPERTIES m_SampleProps;
};
