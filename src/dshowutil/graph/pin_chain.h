// The chain of connections downstream of an output pin: recorded, broken, made
// again in the same order, and released. Each entry counts the references it holds
// on each of its four pointers (the Release calls it owes, 0 or 1), so a table can
// be released twice without harm.
#pragma once

#include <windows.h>
#include <strmif.h>

struct PinChainEntry {
    IBaseFilter* filter;  // owner of the output pin; entry 0 only
    int filterRefs;
    IPin* pin;  // the output pin
    int pinRefs;
    IPin* peer;  // the input pin it is connected to
    int peerRefs;
    IBaseFilter* peerFilter;  // owner of the input pin
    int peerFilterRefs;
};

// The room ReconnectDownstream gives its table.
constexpr int kPinChainCapacity = 16384;

// Entry 0 for `pin` (its filter and its peer with theirs; the pin itself is the
// caller's reference), then every connection downstream of the peer's filter. The
// caller sets *count to 0. When the pin has no peer, or the peer no filter, entry 0
// is released at once and *count is 1. E_FAIL when the pin names no filter. Never
// writes beyond `capacity` entries: a graph with more connections downstream is
// recorded up to the table's end and answered S_FALSE, as is a circular graph. A
// failure of the walk downstream is answered as CollectDownstreamConnections gives it.
HRESULT BuildPinChain(IPin* pin, PinChainEntry* entries, int* count, int capacity);

// Appends, depth-first, every connected output pin of `filter` and of each filter
// downstream of it: each branch is recorded in full before the next output pin of
// the same filter. When the filter's pins change under the walk, what this walk had
// appended is released and the walk starts over, up to 64 times. S_FALSE when the table
// filled up first, or when a connection leads back to a filter on the walk's own path (a
// circular graph, which no table holds). E_OUTOFMEMORY when a filter on the way, this one
// or one further downstream, gives no pin enumerator, and VFW_E_ENUM_OUT_OF_SYNC when its
// pins still change after the last restart: the walk ends there, the chain is
// incomplete, and what was appended stays for the caller to release.
HRESULT CollectDownstreamConnections(IBaseFilter* filter, PinChainEntry* entries, int* count,
                                     int capacity);

// Disconnect on the pin and then on the peer, for every entry holding both.
HRESULT DisconnectPinChain(PinChainEntry* entries, int count);

// Connects every entry holding both pins again, in order: entry 0 directly with
// `pmt`, the later ones directly with no type; each falls back to IGraphBuilder's
// Connect, which may add filters between. An entry whose pins are already connected
// to each other (recorded twice) is done. A connection that fails does not stop the
// rest; the answer is the first failure, else S_OK. Entry 0 fails with the direct
// connection's refusal of `pmt` unless the fallback connects its pin with `pmt` too:
// pins joined again with another type are a change that did not take.
HRESULT ReconnectPinChain(IGraphBuilder* graph, const AM_MEDIA_TYPE* pmt, PinChainEntry* entries,
                          int count);

// Releases every reference the entries hold and clears them.
void ReleasePinChain(PinChainEntry* entries, int count);
