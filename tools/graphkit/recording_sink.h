// A sink filter on the base classes: one input pin that records every sample it
// receives (bytes, times, flags) and releases it at once, or, in hold mode, keeps
// each sample until the pin goes inactive. It is a renderer to the graph, so its
// end of stream becomes EC_COMPLETE once the filter runs. A subclass may take other
// types and keep each sample its own way (KeepSample) instead of in memory.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "baseclasses/base_filter.h"
#include "baseclasses/base_input_pin.h"
#include "baseclasses/com_ptr.h"
#include "baseclasses/media_type.h"

// What a received sample said of itself.
struct ReceivedProperties {
    HRESULT timeResult;  // of GetTime
    REFERENCE_TIME start;
    REFERENCE_TIME stop;
    bool sync;
    bool discontinuity;
    bool preroll;
};

struct ReceivedSample : ReceivedProperties {
    std::vector<BYTE> bytes;
    // The new media type the sample carried, when it carried one.
    std::optional<CMediaType> newType;
};

// One received sample's bytes and new media type (null: none), valid during the call
// only, and its properties.
struct SampleView : ReceivedProperties {
    const BYTE* data;
    size_t length;
    const AM_MEDIA_TYPE* newType;
};

class CRecordingSink;

class CRecordingSinkPin : public CBaseInputPin {
public:
    CRecordingSinkPin(const TCHAR* name, CRecordingSink* filter, CCritSec* lock, HRESULT* phr);

    // What the sink's CheckInputType says.
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    // m_proposed, in order.
    HRESULT GetMediaType(int position, CMediaType* pMediaType) override;
    // m_buffersAsked buffers; nothing asked while it is 0.
    STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps) override;
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP EndOfStream() override;
    HRESULT Inactive() override;

    std::vector<GUID> m_accepted;
    std::vector<CMediaType> m_proposed;
    LONG m_buffersAsked = 0;

private:
    CRecordingSink* const m_pSink;
};

class CRecordingSink : public CBaseFilter, public IAMFilterMiscFlags {
public:
    CRecordingSink(const TCHAR* name, const TCHAR* pinName, REFCLSID clsid, HRESULT* phr);
    ~CRecordingSink() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) GetMiscFlags() override;

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? m_pPin : nullptr; }

    STDMETHODIMP Stop() override;
    // From stopped: forgets what the last run recorded.
    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME tStart) override;

    CRecordingSinkPin* Pin() { return m_pPin; }
    // The last run's samples, as the default KeepSample records them.
    std::vector<ReceivedSample> Received();
    // The last run's samples and bytes taken.
    size_t ReceivedCount();
    uint64_t ReceivedBytes();
    bool GotEndOfStream();
    // Signalled by the first sample of a run.
    HANDLE FirstSampleEvent() const { return m_firstSample; }
    void SetHold(bool hold) { m_hold = hold; }
    // From the n-th sample of a run on (1: the first), Receive records the sample and
    // answers hr; n = 0: every sample is answered S_OK.
    void AnswerFrom(size_t n, HRESULT hr);

protected:
    // Video with one of the pin's m_accepted subtypes (any video when it is empty).
    virtual HRESULT CheckInputType(const CMediaType* pmt);
    // Keeps one sample, called under the records lock; a failure is Receive's answer
    // and the sample does not count as taken.
    virtual HRESULT KeepSample(const SampleView& sample);
    // A new run begins (Pause from stopped), under the records lock.
    virtual void OnNewRun() {}
    // Guards what KeepSample and OnNewRun touch.
    CCritSec* RecordsLock() { return &m_csRecords; }

private:
    friend class CRecordingSinkPin;
    // Answers what Receive answers for the sample.
    HRESULT Record(IMediaSample* sample);
    void OnEndOfStream();
    void ReleaseHeld();

    CCritSec m_lock;
    CCritSec m_csRecords;
    CRecordingSinkPin* m_pPin = nullptr;
    std::vector<ReceivedSample> m_received;
    size_t m_receivedCount = 0;
    uint64_t m_receivedBytes = 0;
    std::vector<VtComPtr<IMediaSample>> m_held;
    bool m_hold = false;
    size_t m_answerFrom = 0;
    HRESULT m_answer = S_OK;
    bool m_running = false;
    bool m_eos = false;
    bool m_eosPending = false;
    HANDLE m_firstSample;
};
