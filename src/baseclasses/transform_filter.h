// CTransformFilter: a filter with one input and one output pin whose subclass turns
// each input sample into one output sample. The protocol is here; the subclass says
// which types it takes (CheckInputType, CheckTransform), which it proposes
// (GetMediaType), how big the output buffers are (DecideBufferSize) and what a
// sample becomes (Transform).
//
// Locks: m_csFilter guards state changes and connections; m_csReceive the streaming
// path, taken by the input pin around Receive and EndOfStream. Stop takes the filter
// lock, deactivates the input pin (so an upstream wait in GetBuffer ends), then takes
// the receive lock before deactivating the output pin and calling StopStreaming.
#pragma once

#include "baseclasses/base_filter.h"
#include "baseclasses/media_type.h"

class CTransformInputPin;
class CTransformOutputPin;

class CTransformFilter : public CBaseFilter {
public:
    CTransformFilter(const TCHAR* name, IUnknown* outer, REFCLSID clsid);
    // Deletes the pins.
    ~CTransformFilter() override;

    // The pins are made at the first request unless the subclass made them (CreatePins).
    int GetPinCount() override;
    CBasePin* GetPin(int n) override;

    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;

    // Fills pOut from pIn. S_OK delivers it, S_FALSE drops it (a quality skip).
    virtual HRESULT Transform(IMediaSample* pIn, IMediaSample* pOut);
    virtual HRESULT CheckInputType(const CMediaType* mtIn) = 0;
    virtual HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) = 0;
    virtual HRESULT DecideBufferSize(IMemAllocator* pAllocator, ALLOCATOR_PROPERTIES* pprop) = 0;
    virtual HRESULT GetMediaType(int position, CMediaType* pMediaType) = 0;

    // Called from Pause (stopped to paused, both pins connected) and from Stop,
    // with both locks held.
    virtual HRESULT StartStreaming();
    virtual HRESULT StopStreaming();
    // S_FALSE: the filter did nothing about the message, which goes upstream.
    virtual HRESULT AlterQuality(Quality q);
    virtual HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType* pmt);
    virtual HRESULT CheckConnect(PIN_DIRECTION dir, IPin* pPin);
    virtual HRESULT BreakConnect(PIN_DIRECTION dir);
    virtual HRESULT CompleteConnect(PIN_DIRECTION direction, IPin* pReceivePin);

    // A sample the input pin has checked: an output buffer from the output pin's
    // allocator, the input's properties copied to it, Transform, and delivery. A skip
    // (S_FALSE) answers S_OK; every other outcome is answered by ReceiveResult.
    virtual HRESULT Receive(IMediaSample* pSample);
    // What Receive answers once the output sample has gone back: transformed is
    // Transform's result, delivered the downstream pin's answer when transformed is S_OK
    // (else S_OK). Here: delivered after S_OK, else transformed.
    virtual HRESULT ReceiveResult(HRESULT transformed, HRESULT delivered);
    // An output buffer carrying the properties of the sample being received (the input
    // pin's SampleProps): its times and its sample flags but clearFlags (the input's type
    // change never carries over; the output keeps one of its own), and pSample's media
    // times when pSample is not null.
    virtual HRESULT InitializeOutputSample(IMediaSample* pSample, IMediaSample** ppOutSample,
                                           DWORD clearFlags);

    // Passed on downstream.
    virtual HRESULT EndOfStream();
    virtual HRESULT BeginFlush();
    virtual HRESULT EndFlush();
    virtual HRESULT NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate);

    CCritSec* pStateLock() { return &m_csFilter; }

protected:
    friend class CTransformInputPin;
    friend class CTransformOutputPin;

    // The pins GetPin makes at the first request; a subclass makes its own kinds here.
    virtual CTransformInputPin* NewInputPin(HRESULT* phr);
    virtual CTransformOutputPin* NewOutputPin(HRESULT* phr);
    // Makes the pins that do not exist yet with the two factories: both or none. S_OK, a
    // pin's failure, or E_OUTOFMEMORY. A subclass's constructor may call it to have its
    // pins from the start (its own factories are the ones called there).
    HRESULT CreatePins();

    BOOL m_bEOSDelivered = FALSE;
    BOOL m_bSampleSkipped = FALSE;
    BOOL m_bQualityChanged = FALSE;
    CCritSec m_csFilter;
    CCritSec m_csReceive;
    CTransformInputPin* m_pInput = nullptr;
    CTransformOutputPin* m_pOutput = nullptr;
};
