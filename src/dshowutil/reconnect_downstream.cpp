#include "dshowutil/reconnect_downstream.h"

#include <control.h>

#include <memory>
#include <new>

#include "baseclasses/base_pin.h"
#include "baseclasses/com_ptr.h"
#include "dshowutil/pin_chain.h"

namespace {

constexpr DWORD kStateWaitMs = 1000;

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

void RunGraph(IGraphBuilder* graph) {
    VtComPtr<IMediaControl> control;
    if (SUCCEEDED(graph->QueryInterface(IID_IMediaControl, control.OutVoid()))) {
        control->Run();
    }
}

}  // namespace

HRESULT ReconnectDownstream(IGraphBuilder* graph, IPin* pin, const AM_MEDIA_TYPE* pmt) {
    if (graph == nullptr || pin == nullptr) {
        return E_POINTER;
    }
    bool wasRunning = false;
    {
        VtComPtr<IMediaControl> control;
        if (FAILED(graph->QueryInterface(IID_IMediaControl, control.OutVoid()))) {
            return E_NOINTERFACE;
        }
        OAFilterState state = State_Stopped;
        control->GetState(kStateWaitMs, &state);
        if (state != State_Stopped) {
            wasRunning = state == State_Running;
            control->Stop();
        }
        state = State_Stopped;
        control->GetState(kStateWaitMs, &state);
        if (state != State_Stopped) {
            return VFW_E_NOT_STOPPED;
        }
    }
    PinChainTable table;
    if (table.Entries() == nullptr) {
        if (wasRunning) {
            RunGraph(graph);
        }
        return E_OUTOFMEMORY;
    }
    if (BuildPinChain(pin, table.Entries(), table.Count(), kPinChainCapacity) == E_FAIL) {
        // Nothing was touched: the graph goes back to the state it had.
        if (wasRunning) {
            RunGraph(graph);
        }
        return E_FAIL;
    }
    DisconnectPinChain(table.Entries(), table.CountValue());
    ReconnectPinChain(graph, pmt, table.Entries(), table.CountValue());
    if (wasRunning) {
        RunGraph(graph);
    }
    return S_OK;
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
