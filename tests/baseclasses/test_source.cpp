#include "test_source.h"

#include <cstring>

#include "baseclasses/com_ptr.h"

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
    if (spec.typeChangeFourcc != 0) {
        CMediaType changed = VideoType(spec.typeChangeFourcc, 64, 48);
        sample->SetMediaType(&changed);
    }
    return S_OK;
}

CTestSourcePin::CTestSourcePin(CTestSource* filter, CCritSec* lock, HRESULT* phr)
    : CBaseOutputPin(TEXT("Test source pin"), filter, lock, phr, L"Out") {}

CTestSourcePin::~CTestSourcePin() {
    if (m_thread != nullptr) {
        m_stop = true;
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
    }
}

HRESULT CTestSourcePin::CheckMediaType(const CMediaType* pmt) {
    for (const CMediaType& offered : m_types) {
        if (offered == *pmt) {
            return S_OK;
        }
    }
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

HRESULT CTestSourcePin::Active() {
    HRESULT hr = CBaseOutputPin::Active();
    if (FAILED(hr)) {
        return hr;
    }
    m_stop = false;
    m_delivered = 0;
    m_lastResult = S_OK;
    m_sentEndOfStream = false;
    m_thread = CreateThread(nullptr, 0, ThreadProc, this, 0, nullptr);
    return m_thread ? S_OK : E_FAIL;
}

HRESULT CTestSourcePin::Inactive() {
    m_stop = true;
    // Decommitting first wakes a thread waiting in GetBuffer.
    HRESULT hr = CBaseOutputPin::Inactive();
    if (m_thread != nullptr) {
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
        m_thread = nullptr;
    }
    return hr;
}

DWORD WINAPI CTestSourcePin::ThreadProc(void* self) {
    static_cast<CTestSourcePin*>(self)->Push();
    return 0;
}

void CTestSourcePin::Push() {
    bool sought = false;
    for (size_t i = 0; i < m_samples.size(); ++i) {
        if (m_stop) {
            return;
        }
        if (i == m_seekAt && !sought && m_seekTo < m_samples.size()) {
            sought = true;
            constexpr REFERENCE_TIME kNoStop = 0x7FFFFFFFFFFFFFFFLL;
            DeliverBeginFlush();
            DeliverEndFlush();
            DeliverNewSegment(0, kNoStop, 1.0);
            i = m_seekTo;
        }
        const SampleSpec& spec = m_samples[i];
        IMediaSample* raw = nullptr;
        HRESULT hr = GetDeliveryBuffer(&raw, nullptr, nullptr, 0);
        if (FAILED(hr)) {
            m_lastResult = hr;
            return;
        }
        VtComPtr<IMediaSample> sample;
        sample.Attach(raw);
        hr = WriteSampleSpec(sample.Get(), spec);
        if (FAILED(hr)) {
            m_lastResult = hr;
            return;
        }
        hr = Deliver(sample.Get());
        if (hr != S_OK) {
            m_lastResult = hr;
            return;
        }
        ++m_delivered;
    }
    m_lastResult = DeliverEndOfStream();
    m_sentEndOfStream = true;
}

CTestSource::CTestSource()
    : CBaseFilter(TEXT("Test source"), nullptr, &m_lock, kClsidTestSource), m_pPin(nullptr) {
    HRESULT hr = S_OK;
    m_pPin = new CTestSourcePin(this, &m_lock, &hr);
}

CTestSource::~CTestSource() {
    delete m_pPin;
}
