#include "test_sink.h"

#include "platform/dshow_guids.h"

// {6C2E1F31-92A4-4C70-9B0E-5D1A7E3C0A02}
static const CLSID kClsidTestSink = {
    0x6c2e1f31, 0x92a4, 0x4c70, {0x9b, 0x0e, 0x5d, 0x1a, 0x7e, 0x3c, 0x0a, 0x02}};

CTestSinkPin::CTestSinkPin(CTestSink* filter, CCritSec* lock, HRESULT* phr)
    : CBaseInputPin(TEXT("Test sink pin"), filter, lock, phr, L"In"), m_pSink(filter) {}

HRESULT CTestSinkPin::CheckMediaType(const CMediaType* pmt) {
    if (*pmt->Type() != MEDIATYPE_Video) {
        return S_FALSE;
    }
    if (m_accepted.empty()) {
        return S_OK;
    }
    for (const GUID& subtype : m_accepted) {
        if (subtype == *pmt->Subtype()) {
            return S_OK;
        }
    }
    return S_FALSE;
}

HRESULT CTestSinkPin::GetMediaType(int position, CMediaType* pMediaType) {
    if (position < 0) {
        return E_INVALIDARG;
    }
    if (static_cast<size_t>(position) >= m_proposed.size()) {
        return VFW_S_NO_MORE_ITEMS;
    }
    return pMediaType->Set(m_proposed[position]);
}

STDMETHODIMP CTestSinkPin::Receive(IMediaSample* pSample) {
    HRESULT hr = CBaseInputPin::Receive(pSample);
    if (hr != S_OK) {
        return hr;
    }
    return m_pSink->Record(pSample);
}

STDMETHODIMP CTestSinkPin::EndOfStream() {
    HRESULT hr = CheckStreaming();
    if (hr != S_OK) {
        return hr;
    }
    m_pSink->OnEndOfStream();
    return S_OK;
}

HRESULT CTestSinkPin::Inactive() {
    HRESULT hr = CBaseInputPin::Inactive();
    m_pSink->ReleaseHeld();
    return hr;
}

CTestSink::CTestSink()
    : CBaseFilter(TEXT("Test sink"), nullptr, &m_lock, kClsidTestSink), m_pPin(nullptr) {
    HRESULT hr = S_OK;
    m_pPin = new CTestSinkPin(this, &m_lock, &hr);
    m_firstSample = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

CTestSink::~CTestSink() {
    ReleaseHeld();
    delete m_pPin;
    CloseHandle(m_firstSample);
}

STDMETHODIMP CTestSink::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (riid == IID_IAMFilterMiscFlags) {
        return GetInterface(static_cast<IAMFilterMiscFlags*>(this), ppv);
    }
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP_(ULONG) CTestSink::GetMiscFlags() {
    return AM_FILTER_MISC_FLAGS_IS_RENDERER;
}

STDMETHODIMP CTestSink::Stop() {
    {
        CAutoLock records(&m_csRecords);
        m_running = false;
        m_eosPending = false;
    }
    return CBaseFilter::Stop();
}

STDMETHODIMP CTestSink::Pause() {
    CAutoLock lock(&m_lock);
    {
        CAutoLock records(&m_csRecords);
        if (m_State == State_Stopped) {
            m_received.clear();
            m_eos = false;
            m_eosPending = false;
            ResetEvent(m_firstSample);
        }
        m_running = false;
    }
    return CBaseFilter::Pause();
}

STDMETHODIMP CTestSink::Run(REFERENCE_TIME tStart) {
    CAutoLock lock(&m_lock);
    HRESULT hr = CBaseFilter::Run(tStart);
    if (FAILED(hr)) {
        return hr;
    }
    bool notify = false;
    {
        CAutoLock records(&m_csRecords);
        m_running = true;
        notify = m_eosPending;
        m_eosPending = false;
    }
    // A renderer reports completion only while running.
    if (notify) {
        NotifyEvent(EC_COMPLETE, S_OK, 0);
    }
    return S_OK;
}

void CTestSink::AnswerFrom(size_t n, HRESULT hr) {
    CAutoLock records(&m_csRecords);
    m_answerFrom = n;
    m_answer = hr;
}

HRESULT CTestSink::Record(IMediaSample* sample) {
    ReceivedSample r;
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    LONG length = sample->GetActualDataLength();
    r.bytes.assign(data, data + length);
    r.start = 0;
    r.stop = 0;
    r.timeResult = sample->GetTime(&r.start, &r.stop);
    r.sync = sample->IsSyncPoint() == S_OK;
    r.discontinuity = sample->IsDiscontinuity() == S_OK;
    r.preroll = sample->IsPreroll() == S_OK;
    CAutoLock records(&m_csRecords);
    m_received.push_back(r);
    if (m_hold) {
        m_held.emplace_back(sample);
    }
    SetEvent(m_firstSample);
    return m_answerFrom != 0 && m_received.size() >= m_answerFrom ? m_answer : S_OK;
}

void CTestSink::OnEndOfStream() {
    bool notify = false;
    {
        CAutoLock records(&m_csRecords);
        m_eos = true;
        if (m_running) {
            notify = true;
        } else {
            m_eosPending = true;
        }
    }
    if (notify) {
        NotifyEvent(EC_COMPLETE, S_OK, 0);
    }
}

void CTestSink::ReleaseHeld() {
    std::vector<VtComPtr<IMediaSample>> held;
    {
        CAutoLock records(&m_csRecords);
        held.swap(m_held);
    }
}

std::vector<ReceivedSample> CTestSink::Received() {
    CAutoLock records(&m_csRecords);
    return m_received;
}

bool CTestSink::GotEndOfStream() {
    CAutoLock records(&m_csRecords);
    return m_eos;
}
