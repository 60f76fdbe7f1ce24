/*
 * Builds, reports and ends the link between two pins. Connect narrows the candidate types through
 * AgreeMediaType and TryMediaTypes, and AttemptConnection runs one full trial per candidate; the
 * other pin answers that trial in its ReceiveConnection, which makes the same checks from its
 * side. Both paths fill m_Connected and m_mt under m_pLock, and both undo a half-made link through
 * DropConnection, as Disconnect does for a finished one. The virtual hooks near the end are
 * neutral defaults, so a subclass overrides just the steps where it has something to check,
 * acquire or release.
 */
#include "baseclasses/base_pin.h"

#include <cstring>
#include <cwchar>
#include <new>

#include "baseclasses/base_filter.h"
#include "baseclasses/com_ptr.h"
#include "baseclasses/enum_media_types.h"
#include "baseclasses/wide_string.h"

namespace {

// The refusals that say only "not this type"; any other failure says more, and is
// the one a failed negotiation reports.
bool IsPlainRefusal(HRESULT hr) {
    return hr == E_FAIL || hr == E_INVALIDARG || hr == VFW_E_TYPE_NOT_ACCEPTED ||
           hr == VFW_E_NO_ACCEPTABLE_TYPES;
}

// A check that did not answer S_OK, as the result of a refused connection.
HRESULT RefusalResult(HRESULT hr) {
    // CheckMediaType may refuse with a success code such as S_FALSE. Passed on unchanged, that
    // would look like a made connection to a caller that tests SUCCEEDED, so it becomes a failure
    // code here.
    if (SUCCEEDED(hr) || hr == E_FAIL || hr == E_INVALIDARG) {
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    return hr;
}

}  // namespace

CBasePin::CBasePin(const TCHAR* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* phr,
                   LPCWSTR pinName, PIN_DIRECTION dir)
    // Its own QueryInterface, the filter's reference count.
    : CUnknown(objectName, nullptr), m_dir(dir), m_pLock(lock), m_pFilter(filter) {
    if (pinName != nullptr) {
        m_pName = VtWideDup(pinName);
        // A constructor has no return value, so a failed name copy is reported through phr; the
        // pin itself then exists with a null name.
        if (m_pName == nullptr && phr != nullptr) {
            *phr = E_OUTOFMEMORY;
        }
    }
}

CBasePin::~CBasePin() {
    // Drops the reference directly, without BreakConnect: a virtual call from here would no longer
    // reach a subclass's override.
    if (m_Connected != nullptr) {
        m_Connected->Release();
    }
    delete[] m_pName;
}

STDMETHODIMP CBasePin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    if (riid == IID_IPin) {
        return GetInterface(static_cast<IPin*>(this), ppv);
    }
    if (riid == IID_IQualityControl) {
        return GetInterface(static_cast<IQualityControl*>(this), ppv);
    }
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP_(ULONG) CBasePin::NonDelegatingAddRef() {
    return m_pFilter->AddRef();
}

STDMETHODIMP_(ULONG) CBasePin::NonDelegatingRelease() {
    return m_pFilter->Release();
}

STDMETHODIMP CBasePin::Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) {
    if (pReceivePin == nullptr) {
        return E_POINTER;
    }
    // The lock is held for the whole negotiation, including the calls into the other pin, so the
    // connection state tested below cannot be changed by another thread that takes this lock.
    CAutoLock lock(m_pLock);
    if (m_Connected != nullptr) {
        return VFW_E_ALREADY_CONNECTED;
    }
    if (!IsStopped() && !m_bCanReconnectWhenActive) {
        return VFW_E_NOT_STOPPED;
    }
    if (pmt == nullptr) {
        return AgreeMediaType(pReceivePin, nullptr);
    }
    HRESULT hr = S_OK;
    CMediaType wanted(*pmt, &hr);
    if (FAILED(hr)) {
        return hr;
    }
    return AgreeMediaType(pReceivePin, &wanted);
}

HRESULT CBasePin::AgreeMediaType(IPin* pReceivePin, const CMediaType* pmt) {
    if (pmt != nullptr && !pmt->IsPartiallySpecified()) {
        return AttemptConnection(pReceivePin, pmt);
    }
    // Keeps the most telling failure over both rounds. If the first list ends in
    // VFW_E_NO_TRANSPORT and the second in VFW_E_NO_ACCEPTABLE_TYPES, the caller gets
    // VFW_E_NO_TRANSPORT, because a plain refusal does not replace it.
    HRESULT failure = VFW_E_NO_ACCEPTABLE_TYPES;
    for (int round = 0; round < 2; ++round) {
        // With m_bTryMyTypesFirst FALSE, round 0 gives (true == false), so the other pin's list
        // comes first, and round 1 gives (false == false), this pin's own. With TRUE both results
        // flip.
        bool mine = (round == 0) == (m_bTryMyTypesFirst != FALSE);
        VtComPtr<IEnumMediaTypes> types;
        HRESULT hr = mine ? EnumMediaTypes(types.Out()) : pReceivePin->EnumMediaTypes(types.Out());
        // A pin that cannot list its types does not end the negotiation; the other list still gets
        // its turn, and this code is not reported.
        if (FAILED(hr)) {
            continue;
        }
        hr = TryMediaTypes(pReceivePin, pmt, types.Get());
        if (SUCCEEDED(hr)) {
            return hr;
        }
        if (!IsPlainRefusal(hr)) {
            failure = hr;
        }
    }
    return failure;
}

HRESULT CBasePin::TryMediaTypes(IPin* pReceivePin, const CMediaType* pmt, IEnumMediaTypes* pEnum) {
    HRESULT failure = VFW_E_NO_ACCEPTABLE_TYPES;
    if (FAILED(pEnum->Reset())) {
        return failure;
    }
    for (;;) {
        AM_MEDIA_TYPE* next = nullptr;
        ULONG fetched = 0;
        // An enumerator error, such as a list gone out of sync, is treated like the end of the
        // list: the result is the best failure collected so far.
        if (pEnum->Next(1, &next, &fetched) != S_OK || fetched != 1 || next == nullptr) {
            return failure;
        }
        HRESULT hr = S_OK;
        CMediaType proposal(*next, &hr);
        // The proposal is a copy, so the enumerator's block is freed at once, before any of the
        // exits below can leak it.
        DeleteMediaType(next);
        if (FAILED(hr)) {
            return hr;
        }
        if (pmt != nullptr && !proposal.MatchesPartial(pmt)) {
            continue;
        }
        hr = AttemptConnection(pReceivePin, &proposal);
        if (SUCCEEDED(hr)) {
            return hr;
        }
        if (!IsPlainRefusal(hr)) {
            failure = hr;
        }
    }
}

// Runs one trial; the caller holds the lock and has made sure that no pin is connected. Up to the
// type check a refusal needs just BreakConnect, since m_Connected is not set yet; after that
// DropConnection must also release the pin and clear the type.
HRESULT CBasePin::AttemptConnection(IPin* pReceivePin, const CMediaType* pmt) {
    HRESULT hr = CheckConnect(pReceivePin);
    if (FAILED(hr)) {
        BreakConnect();
        return hr;
    }
    hr = CheckMediaType(pmt);
    if (hr != S_OK) {
        BreakConnect();
        return RefusalResult(hr);
    }
    // Set before the other pin is called, so that hooks, and the other pin if it calls back,
    // already see this connection.
    m_Connected = pReceivePin;
    m_Connected->AddRef();
    hr = SetMediaType(pmt);
    if (SUCCEEDED(hr)) {
        hr = pReceivePin->ReceiveConnection(static_cast<IPin*>(this), pmt);
        if (SUCCEEDED(hr)) {
            hr = CompleteConnect(pReceivePin);
            if (SUCCEEDED(hr)) {
                return S_OK;
            }
            // ReceiveConnection succeeded, so the other pin now holds its own half of the link and
            // has to be told to let go before this half is dropped.
            pReceivePin->Disconnect();
        }
    }
    DropConnection();
    return FAILED(hr) ? hr : VFW_E_TYPE_NOT_ACCEPTED;
}

void CBasePin::DropConnection() {
    // Runs while m_Connected is still set, so an override can still reach the other pin during its
    // cleanup.
    BreakConnect();
    if (m_Connected != nullptr) {
        m_Connected->Release();
        m_Connected = nullptr;
    }
    m_mt = CMediaType();
}

// The receiving half of a trial. It does not call ReceiveConnection back or disconnect the
// connector: a failure is simply returned, and the connector undoes its own side.
STDMETHODIMP CBasePin::ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) {
    if (pConnector == nullptr || pmt == nullptr) {
        return E_POINTER;
    }
    CAutoLock lock(m_pLock);
    if (m_Connected != nullptr) {
        return VFW_E_ALREADY_CONNECTED;
    }
    if (!IsStopped() && !m_bCanReconnectWhenActive) {
        return VFW_E_NOT_STOPPED;
    }
    HRESULT hr = CheckConnect(pConnector);
    if (FAILED(hr)) {
        BreakConnect();
        return hr;
    }
    CMediaType mt(*pmt, &hr);
    if (FAILED(hr)) {
        BreakConnect();
        return hr;
    }
    hr = CheckMediaType(&mt);
    if (hr != S_OK) {
        BreakConnect();
        return RefusalResult(hr);
    }
    m_Connected = pConnector;
    m_Connected->AddRef();
    hr = SetMediaType(&mt);
    if (SUCCEEDED(hr)) {
        hr = CompleteConnect(pConnector);
        if (SUCCEEDED(hr)) {
            return S_OK;
        }
    }
    DropConnection();
    return hr;
}

STDMETHODIMP CBasePin::Disconnect() {
    CAutoLock lock(m_pLock);
    if (!IsStopped()) {
        return VFW_E_NOT_STOPPED;
    }
    if (m_Connected == nullptr) {
        return S_FALSE;
    }
    // Ends this pin's half only; the other pin keeps its reference until its own Disconnect is
    // called.
    DropConnection();
    return S_OK;
}

STDMETHODIMP CBasePin::ConnectedTo(IPin** pPin) {
    if (pPin == nullptr) {
        return E_POINTER;
    }
    CAutoLock lock(m_pLock);
    *pPin = m_Connected;
    if (m_Connected == nullptr) {
        return VFW_E_NOT_CONNECTED;
    }
    // The caller receives its own reference and must release it.
    m_Connected->AddRef();
    return S_OK;
}

STDMETHODIMP CBasePin::ConnectionMediaType(AM_MEDIA_TYPE* pmt) {
    if (pmt == nullptr) {
        return E_POINTER;
    }
    CAutoLock lock(m_pLock);
    if (m_Connected == nullptr) {
        // A zeroed type has no format block, so a caller may free it in the usual way even after
        // this failure.
        std::memset(pmt, 0, sizeof(*pmt));
        return VFW_E_NOT_CONNECTED;
    }
    return CopyMediaType(pmt, &m_mt);
}

STDMETHODIMP CBasePin::QueryPinInfo(PIN_INFO* pInfo) {
    if (pInfo == nullptr) {
        return E_POINTER;
    }
    pInfo->pFilter = m_pFilter;
    // The filter pointer in the structure counts as a reference that the caller must release.
    m_pFilter->AddRef();
    VtWideCopyTo(pInfo->achName, MAX_PIN_NAME, m_pName);
    pInfo->dir = m_dir;
    return S_OK;
}

STDMETHODIMP CBasePin::QueryDirection(PIN_DIRECTION* pPinDir) {
    if (pPinDir == nullptr) {
        return E_POINTER;
    }
    *pPinDir = m_dir;
    return S_OK;
}

STDMETHODIMP CBasePin::QueryId(LPWSTR* Id) {
    if (Id == nullptr) {
        return E_POINTER;
    }
    const WCHAR* name = m_pName ? m_pName : L"";
    // Size in bytes with the terminator: a pin named "In" needs (2 + 1) * 2 = 6. A pin without a
    // name yields an empty string, 2 bytes. The caller frees the block with CoTaskMemFree.
    size_t bytes = (wcslen(name) + 1) * sizeof(WCHAR);
    *Id = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (*Id == nullptr) {
        return E_OUTOFMEMORY;
    }
    std::memcpy(*Id, name, bytes);
    return S_OK;
}

STDMETHODIMP CBasePin::QueryAccept(const AM_MEDIA_TYPE* pmt) {
    if (pmt == nullptr) {
        return E_POINTER;
    }
    HRESULT hr = S_OK;
    CMediaType mt(*pmt, &hr);
    if (FAILED(hr)) {
        return hr;
    }
    return CheckMediaType(&mt) == S_OK ? S_OK : S_FALSE;
}

STDMETHODIMP CBasePin::EnumMediaTypes(IEnumMediaTypes** ppEnum) {
    if (ppEnum == nullptr) {
        return E_POINTER;
    }
    *ppEnum = nullptr;
    CEnumMediaTypes* enumerator = new (std::nothrow) CEnumMediaTypes(this, nullptr);
    if (enumerator == nullptr) {
        return E_OUTOFMEMORY;
    }
    return enumerator->NonDelegatingQueryInterface(IID_IEnumMediaTypes,
                                                   reinterpret_cast<void**>(ppEnum));
}

STDMETHODIMP CBasePin::QueryInternalConnections(IPin** /*apPin*/, ULONG* /*nPin*/) {
    return E_NOTIMPL;
}

STDMETHODIMP CBasePin::EndOfStream() {
    return S_OK;
}

STDMETHODIMP CBasePin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) {
    m_tStart = tStart;
    m_tStop = tStop;
    m_dRate = dRate;
    return S_OK;
}

STDMETHODIMP CBasePin::Notify(IBaseFilter* /*pSelf*/, Quality /*q*/) {
    return E_NOTIMPL;
}

STDMETHODIMP CBasePin::SetSink(IQualityControl* piqc) {
    CAutoLock lock(m_pLock);
    m_pQSink = piqc;
    return S_OK;
}

// The failure code makes the base class propose no types of its own; a subclass that wants to
// offer some overrides this.
HRESULT CBasePin::GetMediaType(int /*position*/, CMediaType* /*pMediaType*/) {
    return E_UNEXPECTED;
}

HRESULT CBasePin::SetMediaType(const CMediaType* pmt) {
    return m_mt.Set(*pmt);
}

HRESULT CBasePin::CheckConnect(IPin* pPin) {
    PIN_DIRECTION dir;
    HRESULT hr = pPin->QueryDirection(&dir);
    if (FAILED(hr)) {
        return hr;
    }
    return dir == m_dir ? VFW_E_INVALID_DIRECTION : S_OK;
}

// Overrides must cope with partial state, because this also runs when CheckConnect itself has
// failed and nothing was acquired.
HRESULT CBasePin::BreakConnect() {
    return S_OK;
}

HRESULT CBasePin::CompleteConnect(IPin* /*pReceivePin*/) {
    return S_OK;
}

HRESULT CBasePin::Active() {
    return S_OK;
}

HRESULT CBasePin::Inactive() {
    // An override of Inactive has to call this one, or the error flag would survive the stop.
    m_bRunTimeError = FALSE;
    return S_OK;
}

HRESULT CBasePin::Run(REFERENCE_TIME /*tStart*/) {
    return S_OK;
}

BOOL CBasePin::IsStopped() {
    return m_pFilter->IsStopped();
}

LONG CBasePin::GetMediaTypeVersion() {
    return m_TypeVersion;
}

void CBasePin::IncrementTypeVersion() {
    // Atomic, so a type list can be marked as changed without holding the pin's lock.
    InterlockedIncrement(&m_TypeVersion);
}
