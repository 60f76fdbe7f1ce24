// A sink filter on the base classes: one input pin that records every sample it
// receives (bytes, times, flags) and releases it at once, or, in hold mode, keeps
// each sample until the pin goes inactive. It is a renderer to the graph, so its
// end of stream becomes EC_COMPLETE once the filter runs.
#pragma once

#include <vector>

#include "baseclasses/base_filter.h"
#include "baseclasses/base_input_pin.h"
#include "baseclasses/com_ptr.h"
#include "test_types.h"

struct ReceivedSample {
    std::vector<BYTE> bytes;
    HRESULT timeResult;  // of GetTime
    REFERENCE_TIME start;
    REFERENCE_TIME stop;
    bool sync;
    bool discontinuity;
    bool preroll;
};

class CTestSink;

class CTestSinkPin : public CBaseInputPin {
public:
    CTestSinkPin(CTestSink* filter, CCritSec* lock, HRESULT* phr);

    // Video with one of m_accepted's subtypes (any video when it is empty).
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    // m_proposed, in order.
    HRESULT GetMediaType(int position, CMediaType* pMediaType) override;
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP EndOfStream() override;
    HRESULT Inactive() override;

    std::vector<GUID> m_accepted;
    std::vector<CMediaType> m_proposed;

private:
    CTestSink* const m_pSink;
};

class CTestSink : public CBaseFilter, public IAMFilterMiscFlags {
public:
    CTestSink();
    ~CTestSink() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) GetMiscFlags() override;

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? m_pPin : nullptr; }

    STDMETHODIMP Stop() override;
    // From stopped: forgets what the last run recorded.
    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME tStart) override;

    CTestSinkPin* Pin() { return m_pPin; }
    std::vector<ReceivedSample> Received();
    bool GotEndOfStream();
    // Signalled by the first sample of a run.
    HANDLE FirstSampleEvent() const { return m_firstSample; }
    void SetHold(bool hold) { m_hold = hold; }
    // From the n-th sample of a run on (1: the first), Receive records the sample and
    // answers hr; n = 0: every sample is answered S_OK.
    void AnswerFrom(size_t n, HRESULT hr);

private:
    friend class CTestSinkPin;
    // Answers what Receive answers for the sample.
    HRESULT Record(IMediaSample* sample);
    void OnEndOfStream();
    void ReleaseHeld();

    CCritSec m_lock;
    CCritSec m_csRecords;
    CTestSinkPin* m_pPin;
    std::vector<ReceivedSample> m_received;
    std::vector<VtComPtr<IMediaSample>> m_held;
    bool m_hold = false;
    size_t m_answerFrom = 0;
    HRESULT m_answer = S_OK;
    bool m_running = false;
    bool m_eos = false;
    bool m_eosPending = false;
    HANDLE m_firstSample;
};
