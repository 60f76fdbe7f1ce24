#include "dshowutil/graph/reconnect_downstream.h"

#include <control.h>

#include <memory>
#include <new>

#include "baseclasses/base_pin.h"
#include "baseclasses/com_ptr.h"
#include "dshowutil/graph/pin_chain.h"

namespace {

constexpr DWORD kStateWaitMs = 1000;
const HRESULT kChainDoesNotFit = HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);

// Releases the references of every entry the chain recorded, on every path out.
class PinChainTable {
public:
    PinChainTable() : m_entries(new (std::nothrow) PinChainEntry[kPinChainCapacity]) {}
    ~PinChainTable() { ReleasePinChain(m_entries.get(), m_count); }
    PinChainTable(const PinChainTable&) = delete;
    PinChainTable& operator=(const PinChainTable&) = delete;
    PinChainEntry* Entries() const { return m_entries.get(); }
    int* Count() { return &m_count; }
    int CountValue() const { return m_count; }

private:
    std::unique_ptr<PinChainEntry[]> m_entries;
    int m_count = 0;
};

// Puts a graph back into the state it had: running or paused again; a stopped graph
// stays as it is.
HRESULT RestoreState(IMediaControl* control, OAFilterState previous) {
    if (previous == State_Running) {
        return control->Run();
    }
    if (previous == State_Paused) {
        return control->Pause();
    }
    return S_OK;
}

HRESULT RestoreState(IGraphBuilder* graph, OAFilterState previous) {
    if (previous == State_Stopped) {
        return S_OK;
    }
    VtComPtr<IMediaControl> control;
    HRESULT hr = graph->QueryInterface(IID_IMediaControl, control.OutVoid());
    if (FAILED(hr)) {
        return hr;
    }
    return RestoreState(control.Get(), previous);
}

// Records, breaks and makes again the chain downstream of `pin` in a stopped graph.
HRESULT ReconnectStopped(IGraphBuilder* graph, IPin* pin, const AM_MEDIA_TYPE* pmt) {
    PinChainTable table;
    if (table.Entries() == nullptr) {
        return E_OUTOFMEMORY;
    }
    HRESULT hr = BuildPinChain(pin, table.Entries(), table.Count(), kPinChainCapacity);
    if (FAILED(hr)) {
        return hr;
    }
    if (hr == S_FALSE) {
        // Only part of the chain was recorded (a circular graph never fits): breaking
        // it would lose connections that could not be made again.
        return kChainDoesNotFit;
    }
    DisconnectPinChain(table.Entries(), table.CountValue());
    return ReconnectPinChain(graph, pmt, table.Entries(), table.CountValue());
}

}  // namespace

HRESULT ReconnectDownstream(IGraphBuilder* graph, IPin* pin, const AM_MEDIA_TYPE* pmt) {
    if (graph == nullptr || pin == nullptr) {
        return E_POINTER;
    }
    OAFilterState previous = State_Stopped;
    {
        VtComPtr<IMediaControl> control;
        if (FAILED(graph->QueryInterface(IID_IMediaControl, control.OutVoid()))) {
            return E_NOINTERFACE;
        }
        // A state that cannot be read is no state to pull pins in: nothing changes.
        HRESULT hr = control->GetState(kStateWaitMs, &previous);
        if (FAILED(hr)) {
            return hr;
        }
        if (previous != State_Stopped) {
            control->Stop();
        }
        OAFilterState state = State_Stopped;
        hr = control->GetState(kStateWaitMs, &state);
        if (FAILED(hr) || state != State_Stopped) {
            RestoreState(control.Get(), previous);
            return FAILED(hr) ? hr : VFW_E_NOT_STOPPED;
        }
    }
    HRESULT hr = ReconnectStopped(graph, pin, pmt);
    HRESULT restored = RestoreState(graph, previous);
    return FAILED(hr) ? hr : FAILED(restored) ? restored : S_OK;
}

HRESULT ReconnectDownstreamPins(IGraphBuilder* graph, IPin* pin, const AM_MEDIA_TYPE* pmt) {
    return ReconnectDownstream(graph, pin, pmt);
}

HRESULT ReconnectDownstreamInGraph(IUnknown* graph, IPin* pin, const AM_MEDIA_TYPE* pmt) {
    if (graph == nullptr) {
        return E_POINTER;
    }
    VtComPtr<IGraphBuilder> builder;
    HRESULT hr = graph->QueryInterface(IID_IGraphBuilder, builder.OutVoid());
    if (FAILED(hr)) {
        return hr;
    }
    return ReconnectDownstream(builder.Get(), pin, pmt);
}

HRESULT ReconnectConnectedPin(IUnknown* graph, IPin* pin) {
    if (pin == nullptr) {
        return S_OK;
    }
    VtComPtr<IPin> peer;
    if (FAILED(pin->ConnectedTo(peer.Out())) || !peer) {
        return S_OK;
    }
    VtComPtr<IGraphBuilder> builder;
    if (graph == nullptr || FAILED(graph->QueryInterface(IID_IGraphBuilder, builder.OutVoid()))) {
        return E_UNEXPECTED;
    }
    return ReconnectDownstream(builder.Get(), pin, nullptr);
}

void DisconnectBasePin(CBasePin* pin) {
    if (pin == nullptr || !pin->IsConnected()) {
        return;
    }
    // Disconnect drops the pin's own reference to its peer: hold one across it.
    VtComPtr<IPin> peer(pin->GetConnected());
    pin->Disconnect();
    peer->Disconnect();
}
