// Rebuilding every connection downstream of an output pin, typically after its
// media type changed: the chain is recorded, broken and connected again in the same
// order, the first connection with the new type. The graph is stopped for the
// operation and put back into the state it had (running or paused) on every way out.
#pragma once

#include <windows.h>
#include <strmif.h>

class CBasePin;

// Refusals with nothing disconnected: E_POINTER for a null graph or pin, E_NOINTERFACE
// without IMediaControl, GetState's failure, VFW_E_NOT_STOPPED when the graph does not
// stop, E_OUTOFMEMORY without room for the chain, E_FAIL when the pin names no
// filter, HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER) when the chain has more
// connections than the table holds (as a circular graph has), VFW_E_ENUM_OUT_OF_SYNC
// when a filter's pins keep changing under the walk. A connection that cannot be made
// again answers the first such failure; the rest of the chain is connected again all
// the same. A new type that the first connection refuses is such a failure, and its
// refusal the answer, even when the pins are joined again with another type. Otherwise
// a failure to restore the graph's state, else S_OK.
HRESULT ReconnectDownstream(IGraphBuilder* graph, IPin* pin, const AM_MEDIA_TYPE* pmt);
HRESULT ReconnectDownstreamPins(IGraphBuilder* graph, IPin* pin, const AM_MEDIA_TYPE* pmt);

// ReconnectDownstream through the graph's IGraphBuilder (failing that, the query's
// code).
HRESULT ReconnectDownstreamInGraph(IUnknown* graph, IPin* pin, const AM_MEDIA_TYPE* pmt);

// S_OK at once for a null or unconnected pin; E_UNEXPECTED without IGraphBuilder;
// else ReconnectDownstream with no type.
HRESULT ReconnectConnectedPin(IUnknown* graph, IPin* pin);

// A connected base-class pin disconnects itself and then the pin it is connected to.
void DisconnectBasePin(CBasePin* pin);
