// A graph builder that is no graph: it answers IMediaControl only when told to, and
// its state stays where the test puts it, whatever Stop is asked, unless it is
// stoppable. Every other method
// answers E_NOTIMPL. It counts its references like a COM object and is deleted by
// the test.
#pragma once

#include <windows.h>
#include <control.h>
#include <strmif.h>

// Plays the graph and an unattached pin for code that controls playback or walks from a pin to its
// filter. The graph keeps a small state machine: Run and Pause set the state at once, Stop sets it
// only on a stoppable fake, and GetState reads it back. Calls are counted even when the state does
// not move, so a test can tell a Stop that was never asked from one that had no effect. Both
// classes start with one reference, the test's own, and neither deletes itself.
class CFakeGraph : public IGraphBuilder, public IMediaControl {
public:
    // With stoppable left false, a fake built as State_Running stays running through any number of
    // Stop calls; with true, the first Stop gives State_Stopped.
    CFakeGraph(bool hasControl, OAFilterState state, bool stoppable = false)
        : m_hasControl(hasControl), m_stoppable(stoppable), m_state(state) {}
    virtual ~CFakeGraph() = default;

    ULONG Refs() const { return m_refs; }
    int Stops() const { return m_stops; }
    int Runs() const { return m_runs; }
    int Pauses() const { return m_pauses; }
    // Reads the state directly, so it works even when hasControl is false and adds no reference.
    OAFilterState State() const { return m_state; }

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    // Only counts. The owner must keep the object alive for as long as a caller may still use it.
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
        // Takes effect regardless of m_stoppable, which governs Stop alone.
        ++m_runs;
        m_state = State_Running;
        return S_OK;
    }
    // Succeeds from whatever state the fake is in, so Run, Pause, Stop on a fake that is not
    // stoppable ends in State_Paused with each counter at 1.
    STDMETHODIMP Pause() override {
        ++m_pauses;
        m_state = State_Paused;
        return S_OK;
    }
    STDMETHODIMP Stop() override {
        ++m_stops;
        // S_OK is returned either way, so a caller learns only from GetState whether the graph
        // really stopped.
        if (m_stoppable) {
            m_state = State_Stopped;
        }
        return S_OK;
    }
    // The timeout is ignored and the answer is never an intermediate one: a state change is
    // complete when the call that made it returns.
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
    const bool m_stoppable;
    // Not const, unlike the two switches above, because the control methods move it.
    OAFilterState m_state;
    ULONG m_refs = 1;
    int m_stops = 0;
    int m_runs = 0;
    int m_pauses = 0;
};

inline STDMETHODIMP CFakeGraph::QueryInterface(REFIID riid, void** ppv) {
    *ppv = nullptr;
    // IUnknown and IFilterGraph go out through the IGraphBuilder base, so IUnknown has one fixed
    // address although the class inherits it twice.
    if (riid == IID_IUnknown || riid == IID_IFilterGraph || riid == IID_IGraphBuilder) {
        *ppv = static_cast<IGraphBuilder*>(this);
    } else if (riid == IID_IMediaControl && m_hasControl) {
        *ppv = static_cast<IMediaControl*>(this);
    } else {
        return E_NOINTERFACE;
    }
    // The refusal above has already returned, so a failed query costs no reference.
    AddRef();
    return S_OK;
}

// An output pin that names no filter and is connected to nothing.
class COrphanPin : public IPin {
public:
    ULONG Refs() const { return m_refs; }
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        *ppv = nullptr;
        // IUnknown and IPin share one address here, as the class has a single base.
        if (riid == IID_IUnknown || riid == IID_IPin) {
            *ppv = static_cast<IPin*>(this);
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override { return --m_refs; }
    STDMETHODIMP Connect(IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    STDMETHODIMP ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    STDMETHODIMP Disconnect() override { return E_NOTIMPL; }
    // The out pointer is cleared along with the error, so a caller that checks only the pointer
    // also sees no peer.
    STDMETHODIMP ConnectedTo(IPin** pin) override {
        *pin = nullptr;
        return VFW_E_NOT_CONNECTED;
    }
    STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE*) override { return VFW_E_NOT_CONNECTED; }
    STDMETHODIMP QueryPinInfo(PIN_INFO* info) override {
        // A successful answer with a null filter: callers must check pFilter before using or
        // releasing it, because S_OK alone does not promise one.
        info->pFilter = nullptr;
        info->achName[0] = L'\0';
        info->dir = PINDIR_OUTPUT;
        return S_OK;
    }
    // Agrees with the direction in QueryPinInfo; the two must be changed together.
    STDMETHODIMP QueryDirection(PIN_DIRECTION* dir) override {
        *dir = PINDIR_OUTPUT;
        return S_OK;
    }
    STDMETHODIMP QueryId(LPWSTR*) override { return E_NOTIMPL; }
    // S_FALSE is the refusal for a media type, but it passes SUCCEEDED, so a caller has to compare
    // with S_OK.
    STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE*) override { return S_FALSE; }
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes**) override { return E_NOTIMPL; }
    STDMETHODIMP QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }
    // The streaming calls that belong to input pins fail with E_UNEXPECTED, since this pin calls
    // itself an output.
    STDMETHODIMP EndOfStream() override { return E_UNEXPECTED; }
    STDMETHODIMP BeginFlush() override { return E_UNEXPECTED; }
    STDMETHODIMP EndFlush() override { return E_UNEXPECTED; }
    STDMETHODIMP NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return S_OK; }

private:
    ULONG m_refs = 1;
};
