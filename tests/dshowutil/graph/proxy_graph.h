// A graph builder that forwards every call to a real graph (Wine's filter graph
// manager) and fails the ones a test names: every ConnectDirect, every Connect, or the
// n-th GetState. It counts the state changes asked of it and its own references; the
// test owns it.
#pragma once

#include <windows.h>
#include <control.h>
#include <strmif.h>

// Stands between the code under test and a working graph, so that single calls can be made to fail
// while the rest behave as usual. One object answers for both interfaces: graph-building calls go
// to m_graph, dispatch and state calls to m_control, and both interface pointers share one
// reference count. Connection and state calls are counted before they are refused or passed on, so
// a test sets the public result fields first, runs the code, then reads the counters.
class CProxyGraph : public IGraphBuilder, public IMediaControl {
public:
    // Both pointers are kept without an AddRef, so whatever they point to must outlive the proxy.
    CProxyGraph(IGraphBuilder* graph, IMediaControl* control)
        : m_graph(graph), m_control(control) {}
    virtual ~CProxyGraph() = default;

    // What to fail; S_OK forwards.
    HRESULT connectDirectResult = S_OK;
    // Separate from connectDirectResult, so a test can refuse the direct attempt and still let a
    // fallback through Connect reach the graph. A value other than S_OK, a success code included,
    // is returned without forwarding.
    HRESULT connectResult = S_OK;
    int failGetStateCall = 0;  // 1 for the first GetState, 2 for the second, 0 none
    HRESULT getStateResult = E_UNEXPECTED;

    ULONG Refs() const { return m_refs; }
    int Stops() const { return m_stops; }
    int Runs() const { return m_runs; }
    int Pauses() const { return m_pauses; }
    int ConnectCalls() const { return m_connectCalls; }

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        *ppv = nullptr;
        // IUnknown resolves to the IGraphBuilder base, because the class inherits IUnknown twice
        // and COM identity needs one fixed pointer. An IID not listed here, such as that of
        // IMediaEvent, gets E_NOINTERFACE and a null pointer.
        if (riid == IID_IUnknown || riid == IID_IFilterGraph || riid == IID_IGraphBuilder) {
            *ppv = static_cast<IGraphBuilder*>(this);
        } else if (riid == IID_IMediaControl) {
            *ppv = static_cast<IMediaControl*>(this);
        } else {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    // Never deletes: at zero the object stays where the test put it.
    STDMETHODIMP_(ULONG) Release() override { return --m_refs; }

    // IFilterGraph
    STDMETHODIMP AddFilter(IBaseFilter* f, LPCWSTR name) override {
        return m_graph->AddFilter(f, name);
    }
    STDMETHODIMP RemoveFilter(IBaseFilter* f) override { return m_graph->RemoveFilter(f); }
    STDMETHODIMP EnumFilters(IEnumFilters** e) override { return m_graph->EnumFilters(e); }
    STDMETHODIMP FindFilterByName(LPCWSTR name, IBaseFilter** f) override {
        return m_graph->FindFilterByName(name, f);
    }
    STDMETHODIMP ConnectDirect(IPin* out, IPin* in, const AM_MEDIA_TYPE* pmt) override {
        // ConnectDirect and Connect share this counter, and refused attempts count too: two
        // connections each tried both ways and refused give 4.
        ++m_connectCalls;
        return connectDirectResult != S_OK ? connectDirectResult
                                           : m_graph->ConnectDirect(out, in, pmt);
    }
    STDMETHODIMP Reconnect(IPin* pin) override { return m_graph->Reconnect(pin); }
    STDMETHODIMP Disconnect(IPin* pin) override { return m_graph->Disconnect(pin); }
    STDMETHODIMP SetDefaultSyncSource() override { return m_graph->SetDefaultSyncSource(); }
    // IGraphBuilder
    STDMETHODIMP Connect(IPin* out, IPin* in) override {
        ++m_connectCalls;
        return connectResult != S_OK ? connectResult : m_graph->Connect(out, in);
    }
    STDMETHODIMP Render(IPin* pin) override { return m_graph->Render(pin); }
    STDMETHODIMP RenderFile(LPCWSTR file, LPCWSTR list) override {
        return m_graph->RenderFile(file, list);
    }
    STDMETHODIMP AddSourceFilter(LPCWSTR file, LPCWSTR name, IBaseFilter** f) override {
        return m_graph->AddSourceFilter(file, name, f);
    }
    STDMETHODIMP SetLogFile(DWORD_PTR file) override { return m_graph->SetLogFile(file); }
    STDMETHODIMP Abort() override { return m_graph->Abort(); }
    STDMETHODIMP ShouldOperationContinue() override { return m_graph->ShouldOperationContinue(); }

    // IDispatch
    STDMETHODIMP GetTypeInfoCount(UINT* n) override { return m_control->GetTypeInfoCount(n); }
    STDMETHODIMP GetTypeInfo(UINT i, LCID lcid, ITypeInfo** info) override {
        return m_control->GetTypeInfo(i, lcid, info);
    }
    STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT n, LCID lcid,
                               DISPID* ids) override {
        return m_control->GetIDsOfNames(riid, names, n, lcid, ids);
    }
    STDMETHODIMP Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                        VARIANT* result, EXCEPINFO* info, UINT* arg) override {
        return m_control->Invoke(id, riid, lcid, flags, params, result, info, arg);
    }
    // IMediaControl
    STDMETHODIMP Run() override {
        ++m_runs;
        return m_control->Run();
    }
    STDMETHODIMP Pause() override {
        ++m_pauses;
        return m_control->Pause();
    }
    STDMETHODIMP Stop() override {
        ++m_stops;
        return m_control->Stop();
    }
    STDMETHODIMP GetState(LONG timeout, OAFilterState* state) override {
        // The counter is raised before the comparison, so failGetStateCall = 2 lets call 1
        // through, fails call 2 without writing *state, and forwards from call 3 on.
        if (++m_getStates == failGetStateCall) {
            return getStateResult;
        }
        return m_control->GetState(timeout, state);
    }
    // BSTR points to non-const characters and there is one parameter, so this is a different
    // overload from the IGraphBuilder RenderFile and goes to m_control instead.
    STDMETHODIMP RenderFile(BSTR file) override { return m_control->RenderFile(file); }
    STDMETHODIMP AddSourceFilter(BSTR file, IDispatch** f) override {
        return m_control->AddSourceFilter(file, f);
    }
    STDMETHODIMP get_FilterCollection(IDispatch** c) override {
        return m_control->get_FilterCollection(c);
    }
    STDMETHODIMP get_RegFilterCollection(IDispatch** c) override {
        return m_control->get_RegFilterCollection(c);
    }
    STDMETHODIMP StopWhenReady() override { return m_control->StopWhenReady(); }

private:
    IGraphBuilder* const m_graph;
    IMediaControl* const m_control;
    // Stands for the test's own reference: Refs() back at 1 means that every interface taken was
    // released.
    ULONG m_refs = 1;
    int m_stops = 0;
    int m_runs = 0;
    int m_pauses = 0;
    int m_getStates = 0;
    int m_connectCalls = 0;
};
