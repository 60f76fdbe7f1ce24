#include "baseclasses/base_filter.h"

#include <cwchar>
#include <new>

#include "baseclasses/base_pin.h"
#include "baseclasses/com_ptr.h"
#include "baseclasses/enum_pins.h"
#include "baseclasses/filter_record_setup.h"
#include "baseclasses/wide_string.h"

// The lock is borrowed and not deleted here, so it has to outlive the filter.
CBaseFilter::CBaseFilter(const TCHAR* name, IUnknown* outer, CCritSec* lock, REFCLSID clsid)
    : CUnknown(name, outer), m_clsid(clsid), m_pLock(lock) {}

CBaseFilter::CBaseFilter(const TCHAR* name, IUnknown* outer, CCritSec* lock, REFCLSID clsid,
                         HRESULT* /*phr*/)
    : CBaseFilter(name, outer, lock, clsid) {}

CBaseFilter::~CBaseFilter() {
    delete[] m_pName;
    if (m_pClock != nullptr) {
        m_pClock->Release();
    }
}

STDMETHODIMP CBaseFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    if (riid == IID_IBaseFilter || riid == IID_IMediaFilter || riid == IID_IPersist) {
        return GetInterface(static_cast<IBaseFilter*>(this), ppv);
    }
    if (riid == IID_IAMovieSetup) {
        return GetInterface(static_cast<IAMovieSetup*>(this), ppv);
    }
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CBaseFilter::Register() {
    const AMOVIESETUP_FILTER* record = GetSetupData();
    return record == nullptr ? S_FALSE : AMovieSetupRegisterFilterRecord(record, TRUE);
}

STDMETHODIMP CBaseFilter::Unregister() {
    const AMOVIESETUP_FILTER* record = GetSetupData();
    return record == nullptr ? S_FALSE : AMovieSetupRegisterFilterRecord(record, FALSE);
}

STDMETHODIMP CBaseFilter::GetClassID(CLSID* pClsID) {
    if (pClsID == nullptr) {
        return E_POINTER;
    }
    *pClsID = m_clsid;
    return S_OK;
}

STDMETHODIMP CBaseFilter::Stop() {
    CAutoLock lock(m_pLock);
    HRESULT result = S_OK;
    if (m_State != State_Stopped) {
        int count = GetPinCount();
        for (int i = 0; i < count; ++i) {
            CBasePin* pin = GetPin(i);
            if (pin != nullptr && pin->IsConnected()) {
                HRESULT hr = pin->Inactive();
                // Keeps the first failure but goes on, so one failing pin does not leave the
                // others active; the filter ends up stopped whatever the pins answer.
                if (FAILED(hr) && SUCCEEDED(result)) {
                    result = hr;
                }
            }
        }
    }
    m_State = State_Stopped;
    return result;
}

STDMETHODIMP CBaseFilter::Pause() {
    CAutoLock lock(m_pLock);
    // Only a stopped filter activates its pins; coming from running they are active already and
    // just the state changes.
    if (m_State == State_Stopped) {
        int count = GetPinCount();
        for (int i = 0; i < count; ++i) {
            CBasePin* pin = GetPin(i);
            if (pin != nullptr && pin->IsConnected()) {
                HRESULT hr = pin->Active();
                if (FAILED(hr)) {
                    return hr;
                }
            }
        }
    }
    m_State = State_Paused;
    return S_OK;
}

STDMETHODIMP CBaseFilter::Run(REFERENCE_TIME tStart) {
    CAutoLock lock(m_pLock);
    m_tStart = tStart;
    if (m_State == State_Stopped) {
        // Goes through Pause so that the pins see Active before Run. Pause takes m_pLock again on
        // this thread, so the lock has to be recursive.
        HRESULT hr = Pause();
        if (FAILED(hr)) {
            return hr;
        }
    }
    if (m_State != State_Running) {
        int count = GetPinCount();
        for (int i = 0; i < count; ++i) {
            CBasePin* pin = GetPin(i);
            if (pin != nullptr && pin->IsConnected()) {
                HRESULT hr = pin->Run(tStart);
                if (FAILED(hr)) {
                    return hr;
                }
            }
        }
    }
    m_State = State_Running;
    return S_OK;
}

STDMETHODIMP CBaseFilter::GetState(DWORD /*dwMilliSecsTimeout*/, FILTER_STATE* State) {
    if (State == nullptr) {
        return E_POINTER;
    }
    *State = m_State;
    return S_OK;
}

STDMETHODIMP CBaseFilter::SetSyncSource(IReferenceClock* pClock) {
    CAutoLock lock(m_pLock);
    // The new clock gains its reference before the old one is released, so setting the same clock
    // again cannot destroy it in between.
    if (pClock != nullptr) {
        pClock->AddRef();
    }
    if (m_pClock != nullptr) {
        m_pClock->Release();
    }
    m_pClock = pClock;
    return S_OK;
}

STDMETHODIMP CBaseFilter::GetSyncSource(IReferenceClock** pClock) {
    if (pClock == nullptr) {
        return E_POINTER;
    }
    CAutoLock lock(m_pLock);
    *pClock = m_pClock;
    if (m_pClock != nullptr) {
        m_pClock->AddRef();
    }
    return S_OK;
}

STDMETHODIMP CBaseFilter::EnumPins(IEnumPins** ppEnum) {
    if (ppEnum == nullptr) {
        return E_POINTER;
    }
    *ppEnum = nullptr;
    CEnumPins* enumerator = new (std::nothrow) CEnumPins(this, nullptr);
    if (enumerator == nullptr) {
        return E_OUTOFMEMORY;
    }
    return enumerator->NonDelegatingQueryInterface(IID_IEnumPins, reinterpret_cast<void**>(ppEnum));
}

STDMETHODIMP CBaseFilter::FindPin(LPCWSTR Id, IPin** ppPin) {
    if (Id == nullptr || ppPin == nullptr) {
        return E_POINTER;
    }
    CAutoLock lock(m_pLock);
    int count = GetPinCount();
    for (int i = 0; i < count; ++i) {
        CBasePin* pin = GetPin(i);
        // The match is case-sensitive, and of two pins with the same name the lower index wins.
        if (pin != nullptr && pin->Name() != nullptr && wcscmp(pin->Name(), Id) == 0) {
            *ppPin = pin;
            pin->AddRef();
            return S_OK;
        }
    }
    *ppPin = nullptr;
    return VFW_E_NOT_FOUND;
}

STDMETHODIMP CBaseFilter::QueryFilterInfo(FILTER_INFO* pInfo) {
    if (pInfo == nullptr) {
        return E_POINTER;
    }
    VtWideCopyTo(pInfo->achName, MAX_FILTER_NAME, m_pName);
    pInfo->pGraph = m_pGraph;
    // The caller owns this reference and has to release it, although the filter holds none itself.
    if (m_pGraph != nullptr) {
        m_pGraph->AddRef();
    }
    return S_OK;
}

STDMETHODIMP CBaseFilter::JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR pName) {
    CAutoLock lock(m_pLock);
    WCHAR* name = nullptr;
    // The copy is made before any member changes, so running out of memory leaves the old graph,
    // sink and name in place. A NULL pName is valid and clears the name.
    if (pName != nullptr) {
        name = VtWideDup(pName);
        if (name == nullptr) {
            return E_OUTOFMEMORY;
        }
    }
    m_pGraph = pGraph;
    // Cleared first, so that leaving the graph (pGraph NULL) or joining one without
    // IMediaEventSink does not keep the former sink.
    m_pSink = nullptr;
    if (pGraph != nullptr) {
        // Kept without a reference, like the graph itself.
        IMediaEventSink* sink = nullptr;
        if (SUCCEEDED(
                pGraph->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&sink)))) {
            m_pSink = sink;
            sink->Release();
        }
    }
    delete[] m_pName;
    m_pName = name;
    return S_OK;
}

STDMETHODIMP CBaseFilter::QueryVendorInfo(LPWSTR* /*pVendorInfo*/) {
    return E_NOTIMPL;
}

HRESULT CBaseFilter::NotifyEvent(long EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2) {
    IMediaEventSink* sink = m_pSink;
    if (sink == nullptr) {
        return E_NOTIMPL;
    }
    if (EventCode == EC_COMPLETE) {
        EventParam2 = reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this));
    }
    return sink->Notify(EventCode, EventParam1, EventParam2);
}

HRESULT CBaseFilter::ReconnectPin(IPin* pin, const AM_MEDIA_TYPE* pmt) {
    if (m_pGraph == nullptr) {
        return E_NOINTERFACE;
    }
    // Of the two calls only ReconnectEx takes a media type; with plain Reconnect, pmt is dropped.
    VtComPtr<IFilterGraph2> graph2;
    if (SUCCEEDED(m_pGraph->QueryInterface(IID_IFilterGraph2, graph2.OutVoid()))) {
        return graph2->ReconnectEx(pin, pmt);
    }
    return m_pGraph->Reconnect(pin);
}

BOOL CBaseFilter::IsActive() {
    CAutoLock lock(m_pLock);
    return m_State != State_Stopped;
}

// Takes no lock, unlike IsActive, so it does not wait behind a state change in progress. During a
// Stop it still answers FALSE, since m_State is set after the pins are done.
BOOL CBaseFilter::IsStopped() {
    return m_State == State_Stopped;
}

LONG CBaseFilter::GetPinVersion() {
    return m_PinVersion;
}

void CBaseFilter::IncrementPinVersion() {
    InterlockedIncrement(&m_PinVersion);
}
