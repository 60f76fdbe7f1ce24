// CBaseFilter: IBaseFilter (with IMediaFilter and IPersist) over a subclass's pins.
// It keeps the state, the reference clock, the start time, and the graph, name and
// event sink given by JoinFilterGraph. The graph and the sink are not reference
// counted: the graph owns the filter, and a reference back would make a cycle.
//
// Stop, Pause and Run move every connected pin through Inactive, Active and Run.
//
// IAMovieSetup puts the filter's own registration record (GetSetupData) into the
// DirectShow filter category, or takes it out, as the module's registration does.
#pragma once

#include <windows.h>
#include <strmif.h>

#include "baseclasses/dshow_constants.h"

#include "baseclasses/crit_sec.h"
#include "baseclasses/setup_records.h"
#include "baseclasses/unknown.h"

class CBasePin;

class CBaseFilter : public CUnknown, public IBaseFilter, public IAMovieSetup {
public:
    // `lock` is the filter lock that guards the state; it belongs to the subclass.
    CBaseFilter(const TCHAR* name, IUnknown* outer, CCritSec* lock, REFCLSID clsid);
    CBaseFilter(const TCHAR* name, IUnknown* outer, CCritSec* lock, REFCLSID clsid, HRESULT* phr);
    ~CBaseFilter() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IPersist
    STDMETHODIMP GetClassID(CLSID* pClsID) override;

    // IMediaFilter
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME tStart) override;
    STDMETHODIMP GetState(DWORD dwMilliSecsTimeout, FILTER_STATE* State) override;
    STDMETHODIMP SetSyncSource(IReferenceClock* pClock) override;
    STDMETHODIMP GetSyncSource(IReferenceClock** pClock) override;

    // IBaseFilter
    STDMETHODIMP EnumPins(IEnumPins** ppEnum) override;
    // The pin whose QueryId is Id.
    STDMETHODIMP FindPin(LPCWSTR Id, IPin** ppPin) override;
    STDMETHODIMP QueryFilterInfo(FILTER_INFO* pInfo) override;
    STDMETHODIMP JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR pName) override;
    STDMETHODIMP QueryVendorInfo(LPWSTR* pVendorInfo) override;

    // IAMovieSetup: S_FALSE, and nothing registered or removed, for a filter without a
    // record; otherwise the filter mapper's answer.
    STDMETHODIMP Register() override;
    STDMETHODIMP Unregister() override;
    // The filter's registration record; none here.
    virtual const AMOVIESETUP_FILTER* GetSetupData() { return nullptr; }

    // The pins, numbered from 0. GetPin answers nullptr outside 0 .. count - 1;
    // the pointer carries no reference of its own.
    virtual int GetPinCount() = 0;
    virtual CBasePin* GetPin(int n) = 0;

    // Sends an event to the graph's IMediaEventSink; E_NOTIMPL outside a graph. For
    // EC_COMPLETE the second parameter names this filter.
    HRESULT NotifyEvent(long EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2);
    // Asks the graph to reconnect `pin` (IFilterGraph2::ReconnectEx with `pmt`, or
    // IFilterGraph::Reconnect); E_NOINTERFACE outside a graph.
    HRESULT ReconnectPin(IPin* pin, const AM_MEDIA_TYPE* pmt);

    BOOL IsActive();
    BOOL IsStopped();
    IFilterGraph* GetFilterGraph() { return m_pGraph; }

    // The pin set's version: enumerators made before a change go out of sync.
    virtual LONG GetPinVersion();
    void IncrementPinVersion();

protected:
    FILTER_STATE m_State = State_Stopped;
    IReferenceClock* m_pClock = nullptr;  // owned reference
    REFERENCE_TIME m_tStart = 0;
    CLSID m_clsid;
    CCritSec* m_pLock;
    WCHAR* m_pName = nullptr;            // the name the graph gave
    IFilterGraph* m_pGraph = nullptr;    // not reference counted
    IMediaEventSink* m_pSink = nullptr;  // not reference counted
    LONG m_PinVersion = 1;
};
