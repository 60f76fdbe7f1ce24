/*
 * Feeds the samples of a GraphInput into a filter graph from a push-source pin. BeginRun rewinds
 * the input, then NextSample reads one sample into m_sample and FillSample copies it into a media
 * sample, so the two must be called in that order. A read error is kept as text under m_csError,
 * where ReadError can fetch it from another thread.
 */
#include "h265graph/file_source.h"

#include <cstring>
#include <new>

#include "h265s/h265s_file.h"

namespace {

// {6C2E1F31-92A4-4C70-9B0E-5D1A7E3C0B01}
const CLSID kClsidFileSource = {
    0x6c2e1f31, 0x92a4, 0x4c70, {0x9b, 0x0e, 0x5d, 0x1a, 0x7e, 0x3c, 0x0b, 0x01}};

// Enough buffers that the thread rarely waits on a filter that holds a few.
constexpr LONG kSourceBuffers = 4;

}  // namespace

CFileSourcePin::CFileSourcePin(CFileSource* filter, CCritSec* lock, GraphInput* input, HRESULT* phr)
    : CPushSourcePin(TEXT("File source pin"), filter, lock, phr), m_input(input) {
    m_abortOnFailure = true;
}

CFileSourcePin::~CFileSourcePin() {
    // The thread uses this class's overrides and m_sample, so it has to stop before they are
    // destroyed; a base destructor would be too late.
    StopThread();
}

HRESULT CFileSourcePin::CheckMediaType(const CMediaType* pmt) {
    return m_input->type == *pmt ? S_OK : S_FALSE;
}

HRESULT CFileSourcePin::GetMediaType(int position, CMediaType* pMediaType) {
    if (position < 0)
        return E_INVALIDARG;
    // Only position 0 exists, because the input has a single fixed type.
    if (position > 0)
        return VFW_S_NO_MORE_ITEMS;
    return pMediaType->Set(m_input->type);
}

HRESULT CFileSourcePin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest) {
    // The largest sample sets the buffer size, so that each one fits in a single buffer. An input
    // with only empty samples still asks for 1 byte.
    LONG wanted = m_input->largestSample > 0 ? static_cast<LONG>(m_input->largestSample) : 1;
    if (pRequest->cBuffers < kSourceBuffers)
        pRequest->cBuffers = kSourceBuffers;
    if (pRequest->cbBuffer < wanted)
        pRequest->cbBuffer = wanted;
    ALLOCATOR_PROPERTIES actual;
    HRESULT hr = pAlloc->SetProperties(pRequest, &actual);
    if (FAILED(hr))
        return hr;
    // The allocator may grant less than was asked for, so the size it reports is what counts.
    return actual.cbBuffer >= wanted ? S_OK : E_FAIL;
}

HRESULT CFileSourcePin::BeginRun() {
    std::string error;
    if (!m_input->Restart(&error)) {
        CAutoLock lock(&m_csError);
        m_readError = error;
        return E_FAIL;
    }
    CAutoLock lock(&m_csError);
    // Cleared only after a successful restart, so an error from an earlier run is not reported for
    // this one.
    m_readError.clear();
    return S_OK;
}

std::string CFileSourcePin::ReadError() {
    CAutoLock lock(&m_csError);
    return m_readError;
}

HRESULT CFileSourcePin::NextSample() {
    std::string error;
    if (m_input->Next(&m_sample, &error))
        return S_OK;
    // Next returns false both at the end and on failure, and only the error text separates them:
    // empty gives S_FALSE for the end of the stream, anything else gives E_FAIL.
    if (error.empty())
        return S_FALSE;
    CAutoLock lock(&m_csError);
    m_readError = error;
    return E_FAIL;
}

HRESULT CFileSourcePin::FillSample(IMediaSample* sample) {
    BYTE* data = nullptr;
    HRESULT hr = sample->GetPointer(&data);
    if (FAILED(hr))
        return hr;
    // Checked against the real buffer before copying, since memcpy would write past a smaller one.
    if (static_cast<LONG>(m_sample.bytes.size()) > sample->GetSize())
        return E_UNEXPECTED;
    // An empty vector may return a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (!m_sample.bytes.empty())
        std::memcpy(data, m_sample.bytes.data(), m_sample.bytes.size());
    sample->SetActualDataLength(static_cast<LONG>(m_sample.bytes.size()));
    // SetTime takes pointers to non-const values, so it gets local copies.
    REFERENCE_TIME start = m_sample.start;
    REFERENCE_TIME stop = m_sample.stop;
    if (m_sample.flags & h265s::kFlagTimesValid)
        sample->SetTime(&start, &stop);
    sample->SetSyncPoint((m_sample.flags & h265s::kFlagSyncPoint) ? TRUE : FALSE);
    sample->SetDiscontinuity((m_sample.flags & h265s::kFlagDiscontinuity) ? TRUE : FALSE);
    return S_OK;
}

CFileSource::CFileSource(GraphInput* input, HRESULT* phr)
    : CPushSource(TEXT("File source"), kClsidFileSource) {
    m_pPin = new (std::nothrow) CFileSourcePin(this, &m_lock, input, phr);
    // The pin's constructor may already have put a failure in *phr, and that earlier code is kept.
    if (!m_pPin && SUCCEEDED(*phr))
        *phr = E_OUTOFMEMORY;
}
