/*
 * Active resets the run's state and starts a thread; Push, on that thread, asks the subclass for
 * each sample, delivers it and finally sends end of stream; Inactive stops the thread and waits
 * for it. The two sides share m_stop, which the loop checks once per sample, and the atomic counts
 * and result.
 */
#include "graphkit/push_source.h"

#include "baseclasses/com_ptr.h"

CPushSourcePin::CPushSourcePin(const TCHAR* name, CBaseFilter* filter, CCritSec* lock, HRESULT* phr)
    : CBaseOutputPin(name, filter, lock, phr, L"Out") {}

CPushSourcePin::~CPushSourcePin() {
    StopThread();
}

void CPushSourcePin::StopThread() {
    m_stop = true;
    JoinThread();
}

HRESULT CPushSourcePin::Active() {
    HRESULT hr = CBaseOutputPin::Active();
    if (FAILED(hr))
        return hr;
    // An earlier thread must be gone before the reset, or it could still change the new run's
    // counts.
    JoinThread();
    m_stop = false;
    m_delivered = 0;
    m_deliveredBytes = 0;
    m_lastResult = S_OK;
    m_sentEndOfStream = false;
    hr = BeginRun();
    if (FAILED(hr))
        return hr;
    m_thread = CreateThread(nullptr, 0, ThreadProc, this, 0, nullptr);
    return m_thread ? S_OK : E_FAIL;
}

HRESULT CPushSourcePin::Inactive() {
    // Set before the decommit, so that Push can tell a buffer refused by stopping from a real
    // failure.
    m_stop = true;
    // Decommitting first wakes a thread waiting in GetBuffer.
    HRESULT hr = CBaseOutputPin::Inactive();
    JoinThread();
    return hr;
}

void CPushSourcePin::JoinThread() {
    if (m_thread != nullptr) {
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
        m_thread = nullptr;
    }
}

DWORD WINAPI CPushSourcePin::ThreadProc(void* self) {
    auto* pin = static_cast<CPushSourcePin*>(self);
    HRESULT hr = pin->Push();
    // Stored before the event goes out, so whoever handles the event can already read the result.
    pin->m_lastResult = hr;
    if (pin->m_abortOnFailure && FAILED(hr) && !pin->m_stop)
        pin->m_pFilter->NotifyEvent(EC_ERRORABORT, hr, 0);
    return 0;
}

HRESULT CPushSourcePin::Push() {
    for (;;) {
        if (m_stop)
            return S_OK;
        HRESULT hr = NextSample();
        // Only this exit leads to the end of stream; a stop or a failure returns without sending
        // it.
        if (hr == S_FALSE)
            break;
        if (FAILED(hr))
            return hr;
        IMediaSample* raw = nullptr;
        hr = GetDeliveryBuffer(&raw, nullptr, nullptr, 0);
        if (FAILED(hr))
            return m_abortOnFailure && m_stop ? S_OK : hr;
        VtComPtr<IMediaSample> sample;
        // The smart pointer takes the reference over, so the sample is released on each way out of
        // this turn.
        sample.Attach(raw);
        hr = FillSample(sample.Get());
        if (FAILED(hr))
            return hr;
        hr = Deliver(sample.Get());
        if (hr != S_OK)
            // S_FALSE: downstream wants no more and reports why itself.
            return m_abortOnFailure && hr == S_FALSE ? S_OK : hr;
        // Counts only deliveries answered S_OK: if the third sample is refused, the count stays 2.
        ++m_delivered;
        m_deliveredBytes += static_cast<uint64_t>(sample->GetActualDataLength());
    }
    HRESULT hr = DeliverEndOfStream();
    m_sentEndOfStream = true;
    return hr;
}

CPushSource::CPushSource(const TCHAR* name, REFCLSID clsid)
    : CBaseFilter(name, nullptr, &m_lock, clsid) {}

CPushSource::~CPushSource() {
    // The subclass allocates the pin and this class frees it; deleting a null pin does nothing.
    delete m_pPin;
}
