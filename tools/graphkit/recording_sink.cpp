/*
 * Samples come in through the pin's Receive, which lets the base class check them and then hands
 * them to the sink's Record; that builds a view, stores it through KeepSample and chooses the
 * answer. Two locks divide the work: m_lock covers the filter's state changes, m_csRecords the
 * recorded data and the end-of-stream flags. Where both are needed, m_lock is taken first. End of
 * stream either raises EC_COMPLETE at once or waits in m_eosPending for Run, and Pause from
 * stopped clears the previous run's records.
 */
#include "graphkit/recording_sink.h"

#include <memory>
#include <new>

#include "platform/dshow_guids.h"

CRecordingSinkPin::CRecordingSinkPin(const TCHAR* name, CRecordingSink* filter, CCritSec* lock,
                                     HRESULT* phr)
    : CBaseInputPin(name, filter, lock, phr, L"In"), m_pSink(filter) {}

HRESULT CRecordingSinkPin::CheckMediaType(const CMediaType* pmt) {
    return m_pSink->CheckInputType(pmt);
}

HRESULT CRecordingSinkPin::GetMediaType(int position, CMediaType* pMediaType) {
    if (position < 0)
        return E_INVALIDARG;
    if (static_cast<size_t>(position) >= m_proposed.size())
        return VFW_S_NO_MORE_ITEMS;
    return pMediaType->Set(m_proposed[position]);
}

STDMETHODIMP CRecordingSinkPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps) {
    if (pProps == nullptr)
        return E_POINTER;
    // E_NOTIMPL tells the other side that this pin has no wishes. Otherwise only cBuffers is
    // filled in; the other fields are left as they came.
    if (m_buffersAsked == 0)
        return E_NOTIMPL;
    pProps->cBuffers = m_buffersAsked;
    return S_OK;
}

STDMETHODIMP CRecordingSinkPin::Receive(IMediaSample* pSample) {
    HRESULT hr = CBaseInputPin::Receive(pSample);
    // Anything but S_OK, S_FALSE included, goes back to the sender without the sample being
    // recorded or counted.
    if (hr != S_OK)
        return hr;
    return m_pSink->Record(pSample);
}

STDMETHODIMP CRecordingSinkPin::EndOfStream() {
    HRESULT hr = CheckStreaming();
    if (hr != S_OK)
        return hr;
    m_pSink->OnEndOfStream();
    return S_OK;
}

HRESULT CRecordingSinkPin::Inactive() {
    HRESULT hr = CBaseInputPin::Inactive();
    m_pSink->ReleaseHeld();
    return hr;
}

CRecordingSink::CRecordingSink(const TCHAR* name, const TCHAR* pinName, REFCLSID clsid,
                               HRESULT* phr)
    : CBaseFilter(name, nullptr, &m_lock, clsid) {
    m_pPin = new (std::nothrow) CRecordingSinkPin(pinName, this, &m_lock, phr);
    // *phr must hold a valid result on entry: a failure already there is kept, so the caller sees
    // the first one.
    if (!m_pPin && SUCCEEDED(*phr))
        *phr = E_OUTOFMEMORY;
    // Manual reset: once set, it stays signalled for every waiter until Pause begins a new run.
    m_firstSample = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!m_firstSample && SUCCEEDED(*phr))
        *phr = HRESULT_FROM_WIN32(GetLastError());
}

CRecordingSink::~CRecordingSink() {
    ReleaseHeld();
    delete m_pPin;
    if (m_firstSample)
        CloseHandle(m_firstSample);
}

STDMETHODIMP CRecordingSink::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (riid == IID_IAMFilterMiscFlags)
        return GetInterface(static_cast<IAMFilterMiscFlags*>(this), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP_(ULONG) CRecordingSink::GetMiscFlags() {
    return AM_FILTER_MISC_FLAGS_IS_RENDERER;
}

HRESULT CRecordingSink::CheckInputType(const CMediaType* pmt) {
    if (*pmt->Type() != MEDIATYPE_Video)
        return S_FALSE;
    if (m_pPin->m_accepted.empty())
        return S_OK;
    for (const GUID& subtype : m_pPin->m_accepted) {
        if (subtype == *pmt->Subtype())
            return S_OK;
    }
    return S_FALSE;
}

STDMETHODIMP CRecordingSink::Stop() {
    {
        // Clearing both flags first means that an end of stream not yet reported is dropped, not
        // announced by a later Run. The records lock is released before the base class stops, so a
        // Record waiting for it on another thread can go on.
        CAutoLock records(&m_csRecords);
        m_running = false;
        m_eosPending = false;
    }
    return CBaseFilter::Stop();
}

STDMETHODIMP CRecordingSink::Pause() {
    CAutoLock lock(&m_lock);
    {
        CAutoLock records(&m_csRecords);
        // Tested before CBaseFilter::Pause changes m_State. Coming from running, the records stay
        // and only m_running drops, so an end of stream that arrives while paused waits for the
        // next Run.
        if (m_State == State_Stopped) {
            m_received.clear();
            m_receivedCount = 0;
            m_receivedBytes = 0;
            m_eos = false;
            m_eosPending = false;
            ResetEvent(m_firstSample);
            OnNewRun();
        }
        m_running = false;
    }
    return CBaseFilter::Pause();
}

STDMETHODIMP CRecordingSink::Run(REFERENCE_TIME tStart) {
    CAutoLock lock(&m_lock);
    HRESULT hr = CBaseFilter::Run(tStart);
    if (FAILED(hr))
        return hr;
    bool notify = false;
    {
        CAutoLock records(&m_csRecords);
        m_running = true;
        // Taken and cleared in one step under the lock, so an end of stream that came during pause
        // is reported by one Run only. The event itself is sent after the lock is released.
        notify = m_eosPending;
        m_eosPending = false;
    }
    // A renderer reports completion only while running.
    if (notify)
        NotifyEvent(EC_COMPLETE, S_OK, 0);
    return S_OK;
}

void CRecordingSink::AnswerFrom(size_t n, HRESULT hr) {
    CAutoLock records(&m_csRecords);
    m_answerFrom = n;
    m_answer = hr;
}

HRESULT CRecordingSink::KeepSample(const SampleView& s) {
    ReceivedSample r;
    // Copies just the shared properties out of the view. The bytes and the type behind its
    // pointers are copied separately below, since they do not outlive the call.
    static_cast<ReceivedProperties&>(r) = s;
    r.bytes.assign(s.data, s.data + s.length);
    if (s.newType != nullptr)
        r.newType.emplace(*s.newType);
    m_received.push_back(r);
    return S_OK;
}

HRESULT CRecordingSink::Record(IMediaSample* sample) {
    BYTE* data = nullptr;
    HRESULT hr = sample->GetPointer(&data);
    if (FAILED(hr))
        return hr;
    LONG length = sample->GetActualDataLength();
    // KeepSample trusts this length when it copies, so one that is negative or beyond the buffer
    // is refused here.
    if (length < 0 || length > sample->GetSize())
        return E_UNEXPECTED;
    SampleView view;
    view.data = data;
    view.length = static_cast<size_t>(length);
    view.start = 0;
    view.stop = 0;
    // The result is kept with the times, because a sample may have none; start and stop were
    // zeroed above for that case.
    view.timeResult = sample->GetTime(&view.start, &view.stop);
    view.sync = sample->IsSyncPoint() == S_OK;
    view.discontinuity = sample->IsDiscontinuity() == S_OK;
    view.preroll = sample->IsPreroll() == S_OK;
    AM_MEDIA_TYPE* newType = nullptr;
    if (sample->GetMediaType(&newType) != S_OK)
        newType = nullptr;
    // The caller owns the type that GetMediaType returns; this frees it on every way out,
    // including a failed KeepSample. With a null type nothing is freed.
    const std::unique_ptr<AM_MEDIA_TYPE, void (*)(AM_MEDIA_TYPE*)> ownedType(newType,
                                                                             DeleteMediaType);
    view.newType = newType;
    CAutoLock records(&m_csRecords);
    hr = KeepSample(view);
    if (FAILED(hr))
        return hr;
    // Reached only when KeepSample succeeded, so a refused sample is neither counted nor held and
    // does not signal the event.
    ++m_receivedCount;
    m_receivedBytes += view.length;
    if (m_hold)
        m_held.emplace_back(sample);
    // Once a run: under Wine every SetEvent is a round trip to the server, which would
    // weigh on every sample a benchmark counts.
    if (m_receivedCount == 1)
        SetEvent(m_firstSample);
    // With AnswerFrom(3, S_FALSE), samples 1 and 2 get S_OK and the third and later ones S_FALSE,
    // though all of them are recorded.
    return m_answerFrom != 0 && m_receivedCount >= m_answerFrom ? m_answer : S_OK;
}

void CRecordingSink::OnEndOfStream() {
    bool notify = false;
    {
        CAutoLock records(&m_csRecords);
        m_eos = true;
        if (m_running)
            notify = true;
        else
            m_eosPending = true;
    }
    if (notify)
        NotifyEvent(EC_COMPLETE, S_OK, 0);
}

void CRecordingSink::ReleaseHeld() {
    // Declared outside the locked block so that the samples are released after the lock is: a
    // release can run the allocator's code, which should not happen under m_csRecords.
    std::vector<VtComPtr<IMediaSample>> held;
    {
        CAutoLock records(&m_csRecords);
        held.swap(m_held);
    }
}

std::vector<ReceivedSample> CRecordingSink::Received() {
    // The copy is made under the lock, so the caller can read it while further samples arrive.
    CAutoLock records(&m_csRecords);
    return m_received;
}

size_t CRecordingSink::ReceivedCount() {
    CAutoLock records(&m_csRecords);
    return m_receivedCount;
}

uint64_t CRecordingSink::ReceivedBytes() {
    CAutoLock records(&m_csRecords);
    return m_receivedBytes;
}

bool CRecordingSink::GotEndOfStream() {
    CAutoLock records(&m_csRecords);
    // Stays true after Stop, until Pause from stopped begins the next run.
    return m_eos;
}
