// Whether a filter graph holds a filter of a class, or one of the filter family's own.
#pragma once

#include <strmif.h>

// The first filter whose GetClassID equals clsid; FALSE when none does or the
// enumeration cannot start.
BOOL GraphHasFilterOfClass(IFilterGraph* graph, REFCLSID clsid);
// A filter of the family's two sibling classes; FALSE for a null graph.
BOOL GraphHasSiblingFilter(IFilterGraph* graph);
// A filter named as the family's sibling source filter is in the graph.
BOOL IsSiblingSourceInGraph(IFilterGraph* graph);

// The family's sibling classes and source filter name.
extern const CLSID CLSID_VornSiblingMuxer;
extern const CLSID CLSID_VornSiblingDemuxer;
extern const wchar_t kVornSiblingSourceName[];
