#include "h265graph/file_source.h"

#include <cstring>
#include <new>

#include "baseclasses/com_ptr.h"
#include "h265s/h265s_file.h"

namespace {

// {6C2E1F31-92A4-4C70-9B0E-5D1A7E3C0B01}
const CLSID kClsidFileSource = {
    0x6c2e1f31, 0x92a4, 0x4c70, {0x9b, 0x0e, 0x5d, 0x1a, 0x7e, 0x3c, 0x0b, 0x01}};

// Enough buffers that the thread rarely waits on a filter that holds a few.
constexpr LONG kSourceBuffers = 4;

}  // namespace

CFileSourcePin::CFileSourcePin(CFileSource* filter, CCritSec* lock, GraphInput* input, HRESULT* phr)
    : CBaseOutputPin(TEXT("File source pin"), filter, lock, phr, L"Out"), m_input(input) {}

CFileSourcePin::~CFileSourcePin() {
    m_stop = true;
    JoinThread();
}

HRESULT CFileSourcePin::CheckMediaType(const CMediaType* pmt) {
    return m_input->type == *pmt ? S_OK : S_FALSE;
}

HRESULT CFileSourcePin::GetMediaType(int position, CMediaType* pMediaType) {
    if (position < 0)
        return E_INVALIDARG;
    if (position > 0)
        return VFW_S_NO_MORE_ITEMS;
    return pMediaType->Set(m_input->type);
}

HRESULT CFileSourcePin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pRequest) {
    LONG wanted = m_input->largestSample > 0 ? static_cast<LONG>(m_input->largestSample) : 1;
    if (pRequest->cBuffers < kSourceBuffers)
        pRequest->cBuffers = kSourceBuffers;
    if (pRequest->cbBuffer < wanted)
        pRequest->cbBuffer = wanted;
    ALLOCATOR_PROPERTIES actual;
    HRESULT hr = pAlloc->SetProperties(pRequest, &actual);
    if (FAILED(hr))
        return hr;
    return actual.cbBuffer >= wanted ? S_OK : E_FAIL;
}

HRESULT CFileSourcePin::Active() {
    HRESULT hr = CBaseOutputPin::Active();
    if (FAILED(hr))
        return hr;
    JoinThread();
    m_stop = false;
    m_delivered = 0;
    m_deliveredBytes = 0;
    m_lastResult = S_OK;
    std::string error;
    if (!m_input->Restart(&error)) {
        CAutoLock lock(&m_csError);
        m_readError = error;
        return E_FAIL;
    }
    {
        CAutoLock lock(&m_csError);
        m_readError.clear();
    }
    m_thread = CreateThread(nullptr, 0, ThreadProc, this, 0, nullptr);
    return m_thread ? S_OK : E_FAIL;
}

HRESULT CFileSourcePin::Inactive() {
    m_stop = true;
    // Decommitting first wakes a thread waiting in GetBuffer.
    HRESULT hr = CBaseOutputPin::Inactive();
    JoinThread();
    return hr;
}

void CFileSourcePin::JoinThread() {
    if (m_thread != nullptr) {
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
        m_thread = nullptr;
    }
}

DWORD WINAPI CFileSourcePin::ThreadProc(void* self) {
    auto* pin = static_cast<CFileSourcePin*>(self);
    HRESULT hr = pin->Push();
    pin->m_lastResult = hr;
    // A failure downstream would otherwise leave the graph waiting for an end that
    // never comes.
    if (FAILED(hr) && !pin->m_stop)
        pin->m_pFilter->NotifyEvent(EC_ERRORABORT, hr, 0);
    return 0;
}

std::string CFileSourcePin::ReadError() {
    CAutoLock lock(&m_csError);
    return m_readError;
}

HRESULT CFileSourcePin::Push() {
    InputSample spec;  // one buffer, reused for every sample
    std::string error;
    for (;;) {
        if (m_stop)
            return S_OK;
        if (!m_input->Next(&spec, &error)) {
            if (error.empty())
                break;
            CAutoLock lock(&m_csError);
            m_readError = error;
            return E_FAIL;
        }
        HRESULT hr = DeliverOne(spec);
        if (hr == S_FALSE)
            return S_OK;  // downstream wants no more: it reports why itself
        if (FAILED(hr))
            return hr;
        ++m_delivered;
        m_deliveredBytes += spec.bytes.size();
    }
    return DeliverEndOfStream();
}

HRESULT CFileSourcePin::DeliverOne(const InputSample& spec) {
    IMediaSample* raw = nullptr;
    HRESULT hr = GetDeliveryBuffer(&raw, nullptr, nullptr, 0);
    if (FAILED(hr))
        return m_stop ? S_FALSE : hr;
    VtComPtr<IMediaSample> sample;
    sample.Attach(raw);
    BYTE* data = nullptr;
    hr = sample->GetPointer(&data);
    if (FAILED(hr))
        return hr;
    if (static_cast<LONG>(spec.bytes.size()) > sample->GetSize())
        return E_UNEXPECTED;
    if (!spec.bytes.empty())
        std::memcpy(data, spec.bytes.data(), spec.bytes.size());
    sample->SetActualDataLength(static_cast<LONG>(spec.bytes.size()));
    REFERENCE_TIME start = spec.start;
    REFERENCE_TIME stop = spec.stop;
    if (spec.flags & h265s::kFlagTimesValid)
        sample->SetTime(&start, &stop);
    sample->SetSyncPoint((spec.flags & h265s::kFlagSyncPoint) ? TRUE : FALSE);
    sample->SetDiscontinuity((spec.flags & h265s::kFlagDiscontinuity) ? TRUE : FALSE);
    return Deliver(sample.Get());
}

CFileSource::CFileSource(GraphInput* input, HRESULT* phr)
    : CBaseFilter(TEXT("File source"), nullptr, &m_lock, kClsidFileSource) {
    m_pPin = new (std::nothrow) CFileSourcePin(this, &m_lock, input, phr);
    if (!m_pPin && SUCCEEDED(*phr))
        *phr = E_OUTOFMEMORY;
}

CFileSource::~CFileSource() {
    delete m_pPin;
}
