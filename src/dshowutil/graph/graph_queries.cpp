#include "dshowutil/graph/graph_queries.h"

#include "baseclasses/com_ptr.h"

const CLSID CLSID_VornSiblingMuxer = {
    0x4D1F7C20, 0x6B3A, 0x4E59, {0x9A, 0x0D, 0x27, 0xC8, 0x5E, 0x61, 0x3B, 0x90}};
const CLSID CLSID_VornSiblingDemuxer = {
    0x4D1F7C21, 0x6B3A, 0x4E59, {0x9A, 0x0D, 0x27, 0xC8, 0x5E, 0x61, 0x3B, 0x90}};
const wchar_t kVornSiblingSourceName[] = L"Vorn File Source";

namespace {

// Calls match on each filter's class until it answers TRUE.
template <typename Match>
BOOL AnyFilterClass(IFilterGraph* graph, Match match) {
    if (graph == nullptr) {
        return FALSE;
    }
    VtComPtr<IEnumFilters> filters;
    if (FAILED(graph->EnumFilters(filters.Out())) || !filters) {
        return FALSE;
    }
    filters->Reset();
    IBaseFilter* raw = nullptr;
    while (filters->Next(1, &raw, nullptr) == S_OK && raw != nullptr) {
        VtComPtr<IBaseFilter> filter;
        filter.Attach(raw);
        raw = nullptr;
        CLSID clsid;
        if (SUCCEEDED(filter->GetClassID(&clsid)) && match(clsid)) {
            return TRUE;
        }
    }
    return FALSE;
}

}  // namespace

BOOL GraphHasFilterOfClass(IFilterGraph* graph, REFCLSID clsid) {
    return AnyFilterClass(graph, [&](const CLSID& c) { return c == clsid; });
}

BOOL GraphHasSiblingFilter(IFilterGraph* graph) {
    return AnyFilterClass(graph, [](const CLSID& c) {
        return c == CLSID_VornSiblingMuxer || c == CLSID_VornSiblingDemuxer;
    });
}

BOOL IsSiblingSourceInGraph(IFilterGraph* graph) {
    if (graph == nullptr) {
        return FALSE;
    }
    VtComPtr<IBaseFilter> found;
    return SUCCEEDED(graph->FindFilterByName(kVornSiblingSourceName, found.Out())) && found;
}
