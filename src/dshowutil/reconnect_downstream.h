// Rebuilding every connection downstream of an output pin, typically after its
// media type changed: the chain is recorded, broken and connected again in the same
// order, the first connection with the new type. The graph is stopped for the
// operation and runs again afterwards only when it was running; a paused graph ends
// stopped. Single connections that fail are not reported (S_OK all the same), so a
// caller that must know looks at the pins afterwards.
#pragma once

#include <windows.h>
#include <strmif.h>

class CBasePin;

// E_POINTER for a null graph or pin, E_NOINTERFACE without IMediaControl,
// VFW_E_NOT_STOPPED when the graph does not stop, E_OUTOFMEMORY without room for
// the chain, E_FAIL when the pin names no filter; nothing has changed then.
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
