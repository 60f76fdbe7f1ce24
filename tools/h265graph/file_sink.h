// The harness's sink filter: one input pin that takes any H.265 video type, writes every
// sample it receives (bytes, times, flags) to its output, if it has one, and releases it
// at once. It is a
// renderer to the graph, so its end of stream becomes EC_COMPLETE once it runs.
#pragma once

#include <cstdint>

#include "baseclasses/base_filter.h"
#include "baseclasses/base_input_pin.h"
#include "h265graph/graph_output.h"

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
    // Where received samples go; none (the default) only counts them. Set while stopped;
    // `output` outlives the runs.
    void SetOutput(GraphOutput* output) { m_output = output; }
    // The last run's samples and bytes received.
    unsigned Received();
    uint64_t ReceivedBytes();
    // False when a sample could not be written.
    bool RecordedAll();

private:
    friend class CFileSinkPin;
    HRESULT Record(IMediaSample* sample);
    void OnEndOfStream();

    CCritSec m_lock;
    CCritSec m_csRecords;
    CFileSinkPin* m_pPin = nullptr;
    GraphOutput* m_output = nullptr;
    unsigned m_received = 0;
    uint64_t m_receivedBytes = 0;
    bool m_recordedAll = true;
    bool m_running = false;
    bool m_eosPending = false;
};
