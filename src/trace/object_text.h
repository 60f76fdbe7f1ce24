// DirectShow samples, filters, pins and graphs as trace text. The texts live in the
// calling thread's rotating buffers; the Trace functions query their objects whether
// or not tracing is on, and write lines only when it is.
#pragma once

#include <strmif.h>

#include "platform/vt_platform.h"

// "<start>, <length>[, Preroll][, Sync]"; "NULL" for no sample.
const char* SampleToText(IMediaSample* sample);
// "<start>, <stop>", the stop "NULL" when the sample has only a start.
const char* SampleTimesToText(IMediaSample* sample);
// The start text alone: "NULL", "NO TIME", "MAX_INT64", "MIN_INT64" or the time.
const char* SampleStartToText(IMediaSample* sample);
// "Filter=(Name=..., CLSID=...[, Name2=<registered name>])" or the error of its query.
const char* FilterToText(IBaseFilter* filter);
// "<filter> PinName=...", "Filter = NULL, PinName=..." or "(NULL)".
const char* PinToText(IPin* pin);
// PinToText for a pin, FilterToText for a filter, else "Unknown".
const char* ObjectToText(IUnknown* object);

void TraceFilterInfo(const char* title, IBaseFilter* filter);
// A title line and one TraceFilterInfo line per filter of the graph.
void TraceGraph(const char* title, IFilterGraph* graph);
// The pin's filter, then TraceGraph of the graph that holds it.
void TraceContainingGraph(const char* title, IPin* pin);
void TracePin(const char* title, IPin* pin);
