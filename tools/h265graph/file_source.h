// The harness's source filter: the kit's push source offering the input's media type
// and pushing the input's samples as it reads them, then end of stream.
#pragma once

#include <string>

#include "graphkit/push_source.h"
#include "h265graph/graph_input.h"

class CFileSource;

class CFileSourcePin : public CPushSourcePin {
public:
    CFileSourcePin(CFileSource* filter, CCritSec* lock, GraphInput* input, HRESULT* phr);
    ~CFileSourcePin() override;

    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int position, CMediaType* pMediaType) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest) override;

    // Why the input could not be read in the last run; empty when it could.
    std::string ReadError();

protected:
    HRESULT BeginRun() override;
    HRESULT NextSample() override;
    HRESULT FillSample(IMediaSample* sample) override;

private:
    GraphInput* const m_input;
    InputSample m_sample;  // one buffer, reused for every sample
    CCritSec m_csError;
    std::string m_readError;
};

class CFileSource : public CPushSource {
public:
    // `input` outlives the filter.
    CFileSource(GraphInput* input, HRESULT* phr);

    CFileSourcePin* Pin() { return static_cast<CFileSourcePin*>(m_pPin); }
};
