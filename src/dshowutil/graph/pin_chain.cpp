#include "dshowutil/graph/pin_chain.h"

#include "baseclasses/com_ptr.h"
#include "baseclasses/dshow_constants.h"
#include "baseclasses/media_type.h"

namespace {

// How often the walk over one filter's pins starts over when they change under it,
// before it gives up: a filter whose pins never hold still would keep it going forever.
constexpr int kMaxWalkRestarts = 64;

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

// A connection recorded twice (a filter reached along two branches) is made once.
bool IsConnectedTo(IPin* pin, IPin* peer) {
    VtComPtr<IPin> connected;
    return SUCCEEDED(pin->ConnectedTo(connected.Out())) && connected.Get() == peer;
}

// Whether the pin is connected with `pmt`, as far as `pmt` specifies it.
bool ConnectedWithType(IPin* pin, const AM_MEDIA_TYPE* pmt) {
    HRESULT hr = S_OK;
    const CMediaType wanted(*pmt, &hr);
    CMediaType connected;
    return SUCCEEDED(hr) && SUCCEEDED(pin->ConnectionMediaType(&connected)) &&
           connected.MatchesPartial(&wanted);
}

// The filters whose pins are being walked, from the one being walked up to the first.
struct WalkPath {
    IBaseFilter* filter;
    const WalkPath* up;
};

bool IsOnPath(const WalkPath* path, IBaseFilter* filter) {
    for (; path != nullptr; path = path->up) {
        if (path->filter == filter) {
            return true;
        }
    }
    return false;
}

HRESULT CollectFrom(IBaseFilter* filter, PinChainEntry* entries, int* count, int capacity,
                    const WalkPath* up);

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
    return CollectFrom(filter, entries, count, capacity, nullptr);
}

namespace {

HRESULT CollectFrom(IBaseFilter* filter, PinChainEntry* entries, int* count, int capacity,
                    const WalkPath* up) {
    const WalkPath here = {filter, up};
    VtComPtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(pins.Out())) || !pins) {
        return E_OUTOFMEMORY;
    }
    HRESULT result = S_OK;
    const int start = *count;
    int restarts = 0;
    for (;;) {
        VtComPtr<IPin> pin;
        HRESULT hr = pins->Next(1, pin.Out(), nullptr);
        if (hr == VFW_E_ENUM_OUT_OF_SYNC) {
            // The pin set changed under the walk: start it over, without what this walk
            // had recorded, which it records again.
            ReleasePinChain(entries + start, *count - start);
            *count = start;
            if (++restarts > kMaxWalkRestarts) {
                result = hr;
                break;
            }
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
        if (e.peerFilter == nullptr) {
            continue;
        }
        // A circular graph would be walked round until the table is full, as deep in
        // calls as it has entries: no table holds it, so the walk ends here.
        if (IsOnPath(&here, e.peerFilter)) {
            result = S_FALSE;
            break;
        }
        // A branch that was not walked to its end leaves the chain incomplete: the
        // caller must not take it for the whole chain.
        hr = CollectFrom(e.peerFilter, entries, count, capacity, &here);
        if (hr != S_OK) {
            result = hr;
            break;
        }
    }
    return result;
}

}  // namespace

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
            const WalkPath start = {first.filter, nullptr};
            return IsOnPath(&start, first.peerFilter)
                       ? S_FALSE
                       : CollectFrom(first.peerFilter, entries, count, capacity, &start);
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
    HRESULT result = S_OK;
    for (int i = 0; i < count; ++i) {
        PinChainEntry& e = entries[i];
        if (e.pin == nullptr || e.peer == nullptr || IsConnectedTo(e.pin, e.peer)) {
            continue;
        }
        const AM_MEDIA_TYPE* type = i == 0 ? pmt : nullptr;
        const HRESULT direct = graph->ConnectDirect(e.pin, e.peer, type);
        if (SUCCEEDED(direct)) {
            continue;
        }
        // The rest of the chain is still connected again as far as it goes.
        HRESULT hr = graph->Connect(e.pin, e.peer);
        // Connect joins the pins with a type of their own choosing: unless that is the
        // new type, the change did not take, and its refusal is the answer.
        if (type != nullptr && (FAILED(hr) || !ConnectedWithType(e.pin, type))) {
            hr = direct;
        }
        if (FAILED(hr) && SUCCEEDED(result)) {
            result = hr;
        }
    }
    return result;
}
