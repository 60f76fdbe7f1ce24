// A graph builder that is no graph: it answers IMediaControl only when told to, and
// its state stays where the test puts it, whatever Stop is asked. Every other method
// answers E_NOTIMPL. It counts its references like a COM object and is deleted by
// the test.
#pragma once

#include <windows.h>
#include <control.h>
#include <strmif.h>

// Lets a test watch what code does to a graph without any graph running. QueryInterface is the
// gate: with hasControl false a caller gets no IMediaControl, so it cannot reach Run, Stop or
// GetState that way. With control, Run and Stop only count themselves, and GetState reports the
// constructor's state. The test afterwards reads the counters; the reference count starts at 1 for
// the test itself, so a caller that releases what it queried leaves Refs() at 1.
class CFakeGraph : public IGraphBuilder, public IMediaControl {
public:
    CFakeGraph(bool hasControl, OAFilterState state) : m_hasControl(hasControl), m_state(state) {}
    virtual ~CFakeGraph() = default;

    ULONG Refs() const { return m_refs; }
    int Stops() const { return m_stops; }
    int Runs() const { return m_runs; }

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    // Reaching zero deletes nothing, so Refs() can still be read after the last release and the
    // object may live on the stack.
    STDMETHODIMP_(ULONG) Release() override { return --m_refs; }

    // IFilterGraph
    STDMETHODIMP AddFilter(IBaseFilter*, LPCWSTR) override { return E_NOTIMPL; }
    STDMETHODIMP RemoveFilter(IBaseFilter*) override { return E_NOTIMPL; }
    STDMETHODIMP EnumFilters(IEnumFilters**) override { return E_NOTIMPL; }
    STDMETHODIMP FindFilterByName(LPCWSTR, IBaseFilter**) override { return E_NOTIMPL; }
    STDMETHODIMP ConnectDirect(IPin*, IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    STDMETHODIMP Reconnect(IPin*) override { return E_NOTIMPL; }
    STDMETHODIMP Disconnect(IPin*) override { return E_NOTIMPL; }
    STDMETHODIMP SetDefaultSyncSource() override { return E_NOTIMPL; }
    // IGraphBuilder
    STDMETHODIMP Connect(IPin*, IPin*) override { return E_NOTIMPL; }
    STDMETHODIMP Render(IPin*) override { return E_NOTIMPL; }
    STDMETHODIMP RenderFile(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
    STDMETHODIMP AddSourceFilter(LPCWSTR, LPCWSTR, IBaseFilter**) override { return E_NOTIMPL; }
    STDMETHODIMP SetLogFile(DWORD_PTR) override { return E_NOTIMPL; }
    STDMETHODIMP Abort() override { return E_NOTIMPL; }
    STDMETHODIMP ShouldOperationContinue() override { return E_NOTIMPL; }

    // IDispatch
    STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                        UINT*) override {
        return E_NOTIMPL;
    }
    // IMediaControl
    STDMETHODIMP Run() override {
        ++m_runs;
        return S_OK;
    }
    STDMETHODIMP Pause() override { return E_NOTIMPL; }
    // Success here does not mean stopped: a fake built with State_Running still reports
    // State_Running after Stop, which exercises callers that wait for the state to change.
    STDMETHODIMP Stop() override {
        ++m_stops;
        return S_OK;
    }
    // Answers at once and ignores the timeout; state must not be null.
    STDMETHODIMP GetState(LONG, OAFilterState* state) override {
        *state = m_state;
        return S_OK;
    }
    STDMETHODIMP RenderFile(BSTR) override { return E_NOTIMPL; }
    STDMETHODIMP AddSourceFilter(BSTR, IDispatch**) override { return E_NOTIMPL; }
    STDMETHODIMP get_FilterCollection(IDispatch**) override { return E_NOTIMPL; }
    STDMETHODIMP get_RegFilterCollection(IDispatch**) override { return E_NOTIMPL; }
    STDMETHODIMP StopWhenReady() override { return E_NOTIMPL; }

private:
    const bool m_hasControl;
    const OAFilterState m_state;
    ULONG m_refs = 1;
    int m_stops = 0;
    int m_runs = 0;
};

inline STDMETHODIMP CFakeGraph::QueryInterface(REFIID riid, void** ppv) {
    *ppv = nullptr;
    // IUnknown is inherited along two bases, so the cast goes through IGraphBuilder. The same
    // pointer then answers each IUnknown query, as COM identity requires.
    if (riid == IID_IUnknown || riid == IID_IFilterGraph || riid == IID_IGraphBuilder) {
        *ppv = static_cast<IGraphBuilder*>(this);
    } else if (riid == IID_IMediaControl && m_hasControl) {
        *ppv = static_cast<IMediaControl*>(this);
    } else {
        return E_NOINTERFACE;
    }
    // Reached only when an interface was handed out; a refused query leaves the count alone.
    AddRef();
    return S_OK;
}
