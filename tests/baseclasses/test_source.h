// The graph tests' source: the kit's push source offering a list of media types and
// pushing a list of samples, with an optional seek in the middle of each run. Its pin
// answers IMediaSeeking with a recording one, unless told not to.
#pragma once

#include <cstdint>
#include <vector>

#include "graphkit/push_source.h"
#include "recording_seeking.h"
#include "test_types.h"

class CTestSource;

// Writes a SampleSpec's bytes, times, flags and type change into the sample; E_UNEXPECTED
// when the bytes do not fit it.
HRESULT WriteSampleSpec(IMediaSample* sample, const SampleSpec& spec);

class CTestSourcePin : public CPushSourcePin {
public:
    CTestSourcePin(CTestSource* filter, CCritSec* lock, HRESULT* phr);
    ~CTestSourcePin() override;

    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int position, CMediaType* pMediaType) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest) override;

    std::vector<CMediaType> m_types;
    std::vector<SampleSpec> m_samples;
    LONG m_cBuffers = 1;
    LONG m_cbBuffer = 4096;
    // A seek in the middle of each run: before sample m_seekAt goes out, the source
    // flushes downstream, starts a new segment and goes on from sample m_seekTo.
    size_t m_seekAt = SIZE_MAX;
    size_t m_seekTo = 0;
    CRecordingSeeking m_seeking;
    bool m_seekable = true;  // false: the pin has no IMediaSeeking

protected:
    HRESULT BeginRun() override;
    HRESULT NextSample() override;
    HRESULT FillSample(IMediaSample* sample) override;

private:
    // The run's next sample, and whether it has sought yet.
    size_t m_next = 0;
    bool m_sought = false;
};

class CTestSource : public CPushSource {
public:
    CTestSource();

    CTestSourcePin* Pin() { return static_cast<CTestSourcePin*>(m_pPin); }
};
