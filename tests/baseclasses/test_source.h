// A source filter on the base classes: one output pin that offers a list of media
// types and, once active, pushes a list of samples on its own thread, then end of
// stream.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "baseclasses/base_filter.h"
#include "baseclasses/base_output_pin.h"
#include "test_types.h"

class CTestSource;

// Writes the spec's bytes, times, flags and type change into the sample; E_UNEXPECTED
// when the bytes do not fit it.
HRESULT WriteSampleSpec(IMediaSample* sample, const SampleSpec& spec);

class CTestSourcePin : public CBaseOutputPin {
public:
    CTestSourcePin(CTestSource* filter, CCritSec* lock, HRESULT* phr);
    ~CTestSourcePin() override;

    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int position, CMediaType* pMediaType) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest) override;
    HRESULT Active() override;
    HRESULT Inactive() override;

    std::vector<CMediaType> m_types;
    std::vector<SampleSpec> m_samples;
    LONG m_cBuffers = 1;
    LONG m_cbBuffer = 4096;
    // A seek in the middle of each run: before sample m_seekAt goes out, the source
    // flushes downstream, starts a new segment and goes on from sample m_seekTo.
    size_t m_seekAt = SIZE_MAX;
    size_t m_seekTo = 0;
    // What the streaming thread saw last run.
    std::atomic<int> m_delivered{0};
    std::atomic<HRESULT> m_lastResult{S_OK};
    std::atomic<bool> m_sentEndOfStream{false};

private:
    static DWORD WINAPI ThreadProc(void* self);
    void Push();

    HANDLE m_thread = nullptr;
    std::atomic<bool> m_stop{false};
};

class CTestSource : public CBaseFilter {
public:
    CTestSource();
    ~CTestSource() override;

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? m_pPin : nullptr; }

    CTestSourcePin* Pin() { return m_pPin; }

private:
    CCritSec m_lock;
    CTestSourcePin* m_pPin;
};
