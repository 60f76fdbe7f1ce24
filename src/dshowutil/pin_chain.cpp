#include "dshowutil/pin_chain.h"

#include "baseclasses/com_ptr.h"
#include "baseclasses/dshow_constants.h"

namespace {

template <class T>
void ReleaseHeld(T*& p, int& refs) {
    if (p != nullptr && refs != 0) {
        for (; refs > 0; --refs) {
            p->Release();
        }
        p = nullptr;
    }
    refs = 0;
}

// The filter that owns `pin`, with the reference QueryPinInfo gave.
IBaseFilter* OwnerOf(IPin* pin) {
    PIN_INFO info = {};
    if (FAILED(pin->QueryPinInfo(&info))) {
        return nullptr;
    }
    return info.pFilter;
}

}  // namespace

void ReleasePinChain(PinChainEntry* entries, int count) {
    if (entries == nullptr) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        PinChainEntry& e = entries[i];
        ReleaseHeld(e.pin, e.pinRefs);
        ReleaseHeld(e.filter, e.filterRefs);
        ReleaseHeld(e.peer, e.peerRefs);
        ReleaseHeld(e.peerFilter, e.peerFilterRefs);
    }
}

HRESULT CollectDownstreamConnections(IBaseFilter* filter, PinChainEntry* entries, int* count,
                                     int capacity) {
    if (filter == nullptr || entries == nullptr || count == nullptr) {
        return E_POINTER;
    }
    VtComPtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(pins.Out())) || !pins) {
        return E_OUTOFMEMORY;
    }
    HRESULT result = S_OK;
    for (;;) {
        VtComPtr<IPin> pin;
        HRESULT hr = pins->Next(1, pin.Out(), nullptr);
        if (hr == VFW_E_ENUM_OUT_OF_SYNC) {
            // The pin set changed under the walk: start it over.
            pins->Reset();
            continue;
        }
        if (hr != S_OK) {
            break;
        }
        if (!pin) {
            continue;
        }
        PIN_DIRECTION dir = PINDIR_INPUT;
        if (FAILED(pin->QueryDirection(&dir)) || dir != PINDIR_OUTPUT) {
            continue;
        }
        VtComPtr<IPin> peer;
        if (FAILED(pin->ConnectedTo(peer.Out())) || !peer) {
            continue;
        }
        if (*count >= capacity) {
            result = S_FALSE;
            break;
        }
        PinChainEntry& e = entries[*count];
        e = PinChainEntry{};
        e.peerFilter = OwnerOf(peer.Get());
        e.peerFilterRefs = e.peerFilter != nullptr ? 1 : 0;
        e.pin = pin.Detach();
        e.pinRefs = 1;
        e.peer = peer.Detach();
        e.peerRefs = 1;
        ++*count;
        if (e.peerFilter != nullptr &&
            CollectDownstreamConnections(e.peerFilter, entries, count, capacity) == S_FALSE) {
            result = S_FALSE;
            break;
        }
    }
    return result;
}

HRESULT BuildPinChain(IPin* pin, PinChainEntry* entries, int* count, int capacity) {
    if (pin == nullptr || entries == nullptr || count == nullptr) {
        return E_POINTER;
    }
    if (capacity < 1) {
        return E_INVALIDARG;
    }
    PinChainEntry& first = entries[0];
    first = PinChainEntry{};
    first.filter = OwnerOf(pin);
    if (first.filter == nullptr) {
        return E_FAIL;
    }
    first.filterRefs = 1;
    first.pin = pin;
    first.pinRefs = 0;  // the caller's reference
    *count = 1;
    VtComPtr<IPin> peer;
    if (SUCCEEDED(pin->ConnectedTo(peer.Out())) && peer) {
        first.peerFilter = OwnerOf(peer.Get());
        first.peer = peer.Detach();
        first.peerRefs = 1;
        if (first.peerFilter != nullptr) {
            first.peerFilterRefs = 1;
            return CollectDownstreamConnections(first.peerFilter, entries, count, capacity);
        }
    }
    // Nothing downstream to reconnect.
    ReleasePinChain(entries, 1);
    return S_OK;
}

HRESULT DisconnectPinChain(PinChainEntry* entries, int count) {
    if (entries == nullptr) {
        return E_POINTER;
    }
    if (count < 1) {
        return E_INVALIDARG;
    }
    for (int i = 0; i < count; ++i) {
        if (entries[i].pin != nullptr && entries[i].peer != nullptr) {
            entries[i].pin->Disconnect();
            entries[i].peer->Disconnect();
        }
    }
    return S_OK;
}

HRESULT ReconnectPinChain(IGraphBuilder* graph, const AM_MEDIA_TYPE* pmt, PinChainEntry* entries,
                          int count) {
    if (graph == nullptr || entries == nullptr) {
        return E_POINTER;
    }
    if (count < 1) {
        return E_INVALIDARG;
    }
    for (int i = 0; i < count; ++i) {
        PinChainEntry& e = entries[i];
        if (e.pin == nullptr || e.peer == nullptr) {
            continue;
        }
        if (FAILED(graph->ConnectDirect(e.pin, e.peer, i == 0 ? pmt : nullptr))) {
            graph->Connect(e.pin, e.peer);
        }
    }
    return S_OK;
}
