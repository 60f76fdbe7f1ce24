// The harness's sink filter: one input pin that takes any H.265 video type, records
// every sample it receives (bytes, times, flags) and releases it at once. It is a
// renderer to the graph, so its end of stream becomes EC_COMPLETE once it runs.
#pragma once

#include <vector>

#include "baseclasses/base_filter.h"
#include "baseclasses/base_input_pin.h"

struct ReceivedSample {
    std::vector<BYTE> bytes;
    bool timesValid = false;
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    bool sync = false;
    bool discontinuity = false;
};

class CFileSink;

class CFileSinkPin : public CBaseInputPin {
public:
    CFileSinkPin(CFileSink* filter, CCritSec* lock, HRESULT* phr);

    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int position, CMediaType* pMediaType) override;
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP EndOfStream() override;

private:
    CFileSink* const m_pSink;
};

class CFileSink : public CBaseFilter, public IAMFilterMiscFlags {
public:
    explicit CFileSink(HRESULT* phr);
    ~CFileSink() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) GetMiscFlags() override;

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? m_pPin : nullptr; }

    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME tStart) override;

    CFileSinkPin* Pin() { return m_pPin; }
    // What the last run received, taken out of the sink.
    std::vector<ReceivedSample> TakeReceived();
    // False when a sample could not be recorded (out of memory).
    bool RecordedAll();

private:
    friend class CFileSinkPin;
    HRESULT Record(IMediaSample* sample);
    void OnEndOfStream();

    CCritSec m_lock;
    CCritSec m_csRecords;
    CFileSinkPin* m_pPin = nullptr;
    std::vector<ReceivedSample> m_received;
    bool m_recordedAll = true;
    bool m_running = false;
    bool m_eosPending = false;
};
