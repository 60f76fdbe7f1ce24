// A CTransformFilter that copies every sample unchanged: it takes any video type
// but kFourccRefused, proposes the input type, and sizes one output buffer of
// kPassThroughBufferSize bytes.
#pragma once

#include <atomic>
#include <vector>

#include "baseclasses/transform_filter.h"

constexpr LONG kPassThroughBufferSize = 4096;

class CPassThrough : public CTransformFilter {
public:
    CPassThrough();

    HRESULT CheckInputType(const CMediaType* mtIn) override;
    HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override;
    HRESULT DecideBufferSize(IMemAllocator* pAllocator, ALLOCATOR_PROPERTIES* pprop) override;
    HRESULT GetMediaType(int position, CMediaType* pMediaType) override;
    HRESULT Transform(IMediaSample* pIn, IMediaSample* pOut) override;
    HRESULT StartStreaming() override;
    HRESULT StopStreaming() override;

    // Transform answers S_FALSE (skip) for samples of these lengths, and
    // E_UNEXPECTED for samples of m_failLength.
    std::vector<LONG> m_skipLengths;
    LONG m_failLength = -1;
    std::atomic<int> m_starts{0};
    std::atomic<int> m_stops{0};
};
