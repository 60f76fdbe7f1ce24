#include "h265graph/file_sink.h"

#include <new>

#include "multimedia/dshowflt/h265/transcoder/h265_subtypes.h"
#include "platform/dshow_guids.h"

namespace {

// {6C2E1F31-92A4-4C70-9B0E-5D1A7E3C0B02}
const CLSID kClsidFileSink = {
    0x6c2e1f31, 0x92a4, 0x4c70, {0x9b, 0x0e, 0x5d, 0x1a, 0x7e, 0x3c, 0x0b, 0x02}};

}  // namespace

CFileSinkPin::CFileSinkPin(CFileSink* filter, CCritSec* lock, HRESULT* phr)
    : CBaseInputPin(TEXT("File sink pin"), filter, lock, phr, L"In"), m_pSink(filter) {}

HRESULT CFileSinkPin::CheckMediaType(const CMediaType* pmt) {
    if (*pmt->Type() != MEDIATYPE_Video)
        return S_FALSE;
    return IsH265Subtype(pmt->Subtype()) || IsBoxSubtype(pmt->Subtype()) ? S_OK : S_FALSE;
}

HRESULT CFileSinkPin::GetMediaType(int position, CMediaType*) {
    return position < 0 ? E_INVALIDARG : VFW_S_NO_MORE_ITEMS;
}

STDMETHODIMP CFileSinkPin::Receive(IMediaSample* pSample) {
    HRESULT hr = CBaseInputPin::Receive(pSample);
    if (hr != S_OK)
        return hr;
    return m_pSink->Record(pSample);
}

STDMETHODIMP CFileSinkPin::EndOfStream() {
    HRESULT hr = CheckStreaming();
    if (hr != S_OK)
        return hr;
    m_pSink->OnEndOfStream();
    return S_OK;
}

CFileSink::CFileSink(HRESULT* phr)
    : CBaseFilter(TEXT("File sink"), nullptr, &m_lock, kClsidFileSink) {
    m_pPin = new (std::nothrow) CFileSinkPin(this, &m_lock, phr);
    if (!m_pPin && SUCCEEDED(*phr))
        *phr = E_OUTOFMEMORY;
}

CFileSink::~CFileSink() {
    delete m_pPin;
}

STDMETHODIMP CFileSink::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (riid == IID_IAMFilterMiscFlags)
        return GetInterface(static_cast<IAMFilterMiscFlags*>(this), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP_(ULONG) CFileSink::GetMiscFlags() {
    return AM_FILTER_MISC_FLAGS_IS_RENDERER;
}

STDMETHODIMP CFileSink::Stop() {
    {
        CAutoLock records(&m_csRecords);
        m_running = false;
        m_eosPending = false;
    }
    return CBaseFilter::Stop();
}

STDMETHODIMP CFileSink::Pause() {
    CAutoLock lock(&m_lock);
    {
        CAutoLock records(&m_csRecords);
        if (m_State == State_Stopped) {
            m_received = 0;
            m_receivedBytes = 0;
            m_recordedAll = true;
            m_eosPending = false;
        }
        m_running = false;
    }
    return CBaseFilter::Pause();
}

STDMETHODIMP CFileSink::Run(REFERENCE_TIME tStart) {
    CAutoLock lock(&m_lock);
    HRESULT hr = CBaseFilter::Run(tStart);
    if (FAILED(hr))
        return hr;
    bool notify = false;
    {
        CAutoLock records(&m_csRecords);
        m_running = true;
        notify = m_eosPending;
        m_eosPending = false;
    }
    // A renderer reports completion only while running.
    if (notify)
        NotifyEvent(EC_COMPLETE, S_OK, 0);
    return S_OK;
}

HRESULT CFileSink::Record(IMediaSample* sample) {
    BYTE* data = nullptr;
    HRESULT hr = sample->GetPointer(&data);
    if (FAILED(hr))
        return hr;
    LONG length = sample->GetActualDataLength();
    if (length < 0 || length > sample->GetSize())
        return E_UNEXPECTED;
    ReceivedProps props;
    props.timesValid = SUCCEEDED(sample->GetTime(&props.start, &props.stop));
    props.sync = sample->IsSyncPoint() == S_OK;
    props.discontinuity = sample->IsDiscontinuity() == S_OK;
    CAutoLock records(&m_csRecords);
    // A failed write must not be mistaken for a complete recording.
    if (m_output && !m_output->Write(data, static_cast<size_t>(length), props)) {
        m_recordedAll = false;
        return E_FAIL;
    }
    ++m_received;
    m_receivedBytes += static_cast<uint64_t>(length);
    return S_OK;
}

void CFileSink::OnEndOfStream() {
    bool notify = false;
    {
        CAutoLock records(&m_csRecords);
        if (m_running)
            notify = true;
        else
            m_eosPending = true;
    }
    if (notify)
        NotifyEvent(EC_COMPLETE, S_OK, 0);
}

unsigned CFileSink::Received() {
    CAutoLock records(&m_csRecords);
    return m_received;
}

uint64_t CFileSink::ReceivedBytes() {
    CAutoLock records(&m_csRecords);
    return m_receivedBytes;
}

bool CFileSink::RecordedAll() {
    CAutoLock records(&m_csRecords);
    return m_recordedAll;
}
