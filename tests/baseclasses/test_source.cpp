#include "test_source.h"

#include <cstring>
#include <new>

// {6C2E1F31-92A4-4C70-9B0E-5D1A7E3C0A01}
static const CLSID kClsidTestSource = {
    0x6c2e1f31, 0x92a4, 0x4c70, {0x9b, 0x0e, 0x5d, 0x1a, 0x7e, 0x3c, 0x0a, 0x01}};

HRESULT WriteSampleSpec(IMediaSample* sample, const SampleSpec& spec) {
    BYTE* data = nullptr;
    HRESULT hr = sample->GetPointer(&data);
    if (FAILED(hr)) {
        return hr;
    }
    if (static_cast<LONG>(spec.bytes.size()) > sample->GetSize()) {
        return E_UNEXPECTED;
    }
    if (!spec.bytes.empty()) {
        std::memcpy(data, spec.bytes.data(), spec.bytes.size());
    }
    sample->SetActualDataLength(static_cast<LONG>(spec.bytes.size()));
    REFERENCE_TIME start = spec.start;
    REFERENCE_TIME stop = spec.stop;
    if (spec.hasTime) {
        sample->SetTime(&start, spec.hasStop ? &stop : nullptr);
    }
    sample->SetSyncPoint(spec.sync);
    sample->SetDiscontinuity(spec.discontinuity);
    sample->SetPreroll(spec.preroll);
    if (spec.newType) {
        CMediaType changed = *spec.newType;
        return sample->SetMediaType(&changed);
    }
    return S_OK;
}

CTestSourcePin::CTestSourcePin(CTestSource* filter, CCritSec* lock, HRESULT* phr)
    : CPushSourcePin(TEXT("Test source pin"), filter, lock, phr),
      m_seeking(static_cast<IPin*>(this)) {}

CTestSourcePin::~CTestSourcePin() {
    // Stopping in the base destructor would be too late: this class's lists and overrides are gone
    // by then.
    StopThread();
}

STDMETHODIMP CTestSourcePin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (ppv != nullptr && riid == IID_IMediaSeeking && m_seekable)
        return GetInterface(static_cast<IMediaSeeking*>(&m_seeking), ppv);
    return CPushSourcePin::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CTestSourcePin::CheckMediaType(const CMediaType* pmt) {
    for (const CMediaType& offered : m_types) {
        if (offered == *pmt) {
            return S_OK;
        }
    }
    // S_FALSE passes SUCCEEDED, so a refusal shows up when compared with S_OK.
    return S_FALSE;
}

HRESULT CTestSourcePin::GetMediaType(int position, CMediaType* pMediaType) {
    if (position < 0) {
        return E_INVALIDARG;
    }
    if (static_cast<size_t>(position) >= m_types.size()) {
        return VFW_S_NO_MORE_ITEMS;
    }
    return pMediaType->Set(m_types[position]);
}

HRESULT CTestSourcePin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest) {
    pRequest->cBuffers = m_cBuffers;
    pRequest->cbBuffer = m_cbBuffer;
    ALLOCATOR_PROPERTIES actual;
    HRESULT hr = pAlloc->SetProperties(pRequest, &actual);
    if (FAILED(hr)) {
        return hr;
    }
    return actual.cBuffers >= m_cBuffers && actual.cbBuffer >= m_cbBuffer ? S_OK : E_FAIL;
}

HRESULT CTestSourcePin::BeginRun() {
    m_next = 0;
    m_sought = false;
    return S_OK;
}

HRESULT CTestSourcePin::NextSample() {
    // With eight samples, m_seekAt 2 and m_seekTo 5, samples 0, 1, 5, 6, 7 go out. m_sought stops
    // a backward seek from looping when m_next reaches m_seekAt again. A target past the list
    // means no seek.
    if (m_next < m_samples.size() && m_next == m_seekAt && !m_sought &&
        m_seekTo < m_samples.size()) {
        m_sought = true;
        constexpr REFERENCE_TIME kNoStop = 0x7FFFFFFFFFFFFFFFLL;
        DeliverBeginFlush();
        DeliverEndFlush();
        DeliverNewSegment(0, kNoStop, 1.0);
        m_next = m_seekTo;
    }
    return m_next < m_samples.size() ? S_OK : S_FALSE;
}

HRESULT CTestSourcePin::FillSample(IMediaSample* sample) {
    return WriteSampleSpec(sample, m_samples[m_next++]);
}

CTestSource::CTestSource() : CPushSource(TEXT("Test source"), kClsidTestSource) {
    HRESULT hr = S_OK;
    m_pPin = new (std::nothrow) CTestSourcePin(this, &m_lock, &hr);
}
