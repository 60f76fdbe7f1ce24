/*
 * Describes DirectShow samples, pins, filters and graphs for trace lines by querying the objects
 * themselves. The text functions build on one another: a pin's text contains its filter's text,
 * and a filter's text adds the class name found in the registry. Each function that formats has
 * its own set of rotating buffers per thread, so a nested call does not overwrite its caller's
 * text. The query structures return counted references, and each one has to be released after its
 * last use here. The Trace functions print these texts, and TraceContainingGraph goes from a pin
 * through its filter to the whole graph.
 */
#include "trace/object_text.h"

#include <vfwmsgs.h>

#include "baseclasses/com_ptr.h"
#include "trace/clsid_names.h"
#include "trace/trace.h"
#include "trace/trace_format.h"
#include "trace/value_text.h"
#include "trace/wide_text.h"

namespace {

constexpr int kRotatingBuffers = 4;
constexpr int kObjectTextSize = 500;
constexpr int kSampleTextSize = 100;
constexpr int kNameBytes = 3 * MAX_FILTER_NAME;  // a UTF-16 name in the ANSI code page
constexpr LONGLONG kMaxInt64 = 0x7FFFFFFFFFFFFFFFLL;
constexpr LONGLONG kMinInt64 = -0x7FFFFFFFFFFFFFFFLL;

// Hands out the buffers in turn, so a returned text is overwritten by the fourth later call that
// takes a buffer from the same set.
template <int Size>
char* NextBuffer(char (&buffers)[kRotatingBuffers][Size], int& next) {
    char* b = buffers[next];
    next = (next + 1) % kRotatingBuffers;
    return b;
}

const char* ErrorText(HRESULT hr) {
    // With tracing off the code is not looked up, and the error part of a text is empty rather
    // than NULL so that it still suits %s.
    return (TraceFlags & TRACE_ENABLED) ? HResultToText(hr) : "";
}

const char* TimeText(LONGLONG t) {
    // The two marker values are compared before the division, which would turn them into ordinary
    // times. Other values go from units of 100 nanoseconds to milliseconds: 15000000 becomes 1500.
    if (t == kMaxInt64) {
        return "MAX_INT64";
    }
    if (t == kMinInt64) {
        return "MIN_INT64";
    }
    return MsToText(t / 10000);
}

bool HasTimes(HRESULT hr) {
    // SUCCEEDED would be too wide: only these two codes are taken to mean that the start is set.
    return hr == S_OK || hr == VFW_S_NO_STOP_TIME;
}

// A wide name as narrow text in the ANSI code page.
struct Narrow {
    explicit Narrow(const wchar_t* wide) { WideToNarrow(text, wide, sizeof(text), CP_ACP); }
    char text[kNameBytes];
};

}  // namespace

const char* SampleStartToText(IMediaSample* sample) {
    if (sample == nullptr) {
        return "NULL";
    }
    REFERENCE_TIME start = 0, stop = 0;
    if (!HasTimes(sample->GetTime(&start, &stop))) {
        return "NO TIME";
    }
    return TimeText(start);
}

const char* SampleToText(IMediaSample* sample) {
    if (sample == nullptr) {
        return "NULL";
    }
    static thread_local char buffers[kRotatingBuffers][kSampleTextSize];
    static thread_local int next = 0;
    char* text = NextBuffer(buffers, next);
    // IsPreroll and IsSyncPoint answer no with S_FALSE, which is also a success code, hence the
    // comparison with S_OK. A sync point of 1600 bytes ends in ", 1600, Sync".
    TraceFormat(text, kSampleTextSize, "%s, %d%s%s", SampleStartToText(sample),
                (int)sample->GetActualDataLength(), sample->IsPreroll() == S_OK ? ", Preroll" : "",
                sample->IsSyncPoint() == S_OK ? ", Sync" : "");
    return text;
}

const char* SampleTimesToText(IMediaSample* sample) {
    if (sample == nullptr) {
        return "NULL";
    }
    REFERENCE_TIME start = 0, stop = 0;
    HRESULT hr = sample->GetTime(&start, &stop);
    if (!HasTimes(hr)) {
        return "NO TIME";
    }
    static thread_local char buffers[kRotatingBuffers][kSampleTextSize];
    static thread_local int next = 0;
    char* text = NextBuffer(buffers, next);
    // Both texts are in use until the TraceFormat below, so two MsToText results in a row must not
    // share a buffer.
    const char* startText = TimeText(start);
    const char* stopText = hr == VFW_S_NO_STOP_TIME ? "NULL" : TimeText(stop);
    TraceFormat(text, kSampleTextSize, "%s, %s", startText, stopText);
    return text;
}

const char* FilterToText(IBaseFilter* filter) {
    if (filter == nullptr) {
        return "(NULL)";
    }
    static thread_local char buffers[kRotatingBuffers][kObjectTextSize];
    static thread_local int next = 0;
    char* text = NextBuffer(buffers, next);
    CLSID clsid;
    // 40 characters hold the 38 of a braced GUID and the NUL. The preset text stays when
    // GetClassID fails, and the query for the name still goes ahead.
    wchar_t clsidText[40] = L"Unknown CLSID";
    if (SUCCEEDED(filter->GetClassID(&clsid))) {
        StringFromGUID2(clsid, clsidText, 40);
    }
    Narrow clsidNarrow(clsidText);
    FILTER_INFO info = {};
    HRESULT hr = filter->QueryFilterInfo(&info);
    if (FAILED(hr)) {
        TraceFormat(text, kObjectTextSize, "Error %s calling QueryFilterInfo. FilterCLSID=%s",
                    ErrorText(hr), clsidNarrow.text);
        return text;
    }
    // QueryFilterInfo adds a reference to the graph. Only the name is needed here, so the
    // reference is given back at once; keeping it would hold the graph alive.
    if (info.pGraph != nullptr) {
        info.pGraph->Release();
    }
    Narrow name(info.achName);
    // Takes a slot in the set that ClsidToFriendlyName also uses, so each call here brings older
    // texts of that set closer to being overwritten.
    wchar_t* registered = NextFriendlyNameBuffer();
    if (ReadClsidName(clsidText, registered, kClsidNameChars)) {
        Narrow registeredNarrow(registered);
        TraceFormat(text, kObjectTextSize, "Filter=(Name=%s, CLSID=%s, Name2=%s)", name.text,
                    clsidNarrow.text, registeredNarrow.text);
    } else {
        TraceFormat(text, kObjectTextSize, "Filter=(Name=%s, CLSID=%s)", name.text,
                    clsidNarrow.text);
    }
    return text;
}

const char* PinToText(IPin* pin) {
    if (pin == nullptr) {
        return "(NULL)";
    }
    static thread_local char buffers[kRotatingBuffers][kObjectTextSize];
    static thread_local int next = 0;
    char* text = NextBuffer(buffers, next);
    PIN_INFO info = {};
    HRESULT hr = pin->QueryPinInfo(&info);
    if (FAILED(hr)) {
        TraceFormat(text, kObjectTextSize, "Error %s calling QueryPinInfo", ErrorText(hr));
        return text;
    }
    Narrow name(info.achName);
    if (info.pFilter != nullptr) {
        TraceFormat(text, kObjectTextSize, "%s PinName=%s", FilterToText(info.pFilter), name.text);
        // QueryPinInfo returned this filter with a reference, which must last until FilterToText
        // has finished its queries.
        info.pFilter->Release();
    } else {
        TraceFormat(text, kObjectTextSize, "Filter = NULL, PinName=%s", name.text);
    }
    return text;
}

const char* ObjectToText(IUnknown* object) {
    if (object == nullptr) {
        return "Unknown";
    }
    VtComPtr<IPin> pin;
    // The pin is tried first, then the filter. The text stands in the thread's buffers and so
    // outlives the interface pointers held here.
    if (SUCCEEDED(object->QueryInterface(IID_IPin, pin.OutVoid()))) {
        return PinToText(pin.Get());
    }
    VtComPtr<IBaseFilter> filter;
    if (SUCCEEDED(object->QueryInterface(IID_IBaseFilter, filter.OutVoid()))) {
        return FilterToText(filter.Get());
    }
    return "Unknown";
}

void TraceFilterInfo(const char* title, IBaseFilter* filter) {
    TracePrintf("\nTraceFilterInfo: %s - %s", title, FilterToText(filter));
}

void TraceGraph(const char* title, IFilterGraph* graph) {
    VtComPtr<IEnumFilters> filters;
    // graph is used without a test, so the caller must pass a real one.
    HRESULT hr = graph->EnumFilters(filters.Out());
    if (FAILED(hr) || !filters) {
        TracePrintf("\nTraceGraph: %s - EnumFilters failed %s", title, ErrorText(hr));
        return;
    }
    TracePrintf("\nTraceGraph: %s - Filters:", title);
    IBaseFilter* filter = nullptr;
    // Next returns S_OK only when it has delivered the one filter asked for. Any other result ends
    // the list, including the error a filter enumerator gives when the graph has changed
    // meanwhile.
    while (filters->Next(1, &filter, nullptr) == S_OK && filter != nullptr) {
        TraceFilterInfo(title, filter);
        filter->Release();
        filter = nullptr;
    }
}

void TraceContainingGraph(const char* title, IPin* pin) {
    PIN_INFO pinInfo = {};
    HRESULT hr = pin->QueryPinInfo(&pinInfo);
    if (FAILED(hr)) {
        TracePrintf("\nTraceContainingGraph: %s. Error %s calling QueryPinInfo", title,
                    ErrorText(hr));
        return;
    }
    Narrow pinName(pinInfo.achName);
    if (pinInfo.pFilter == nullptr) {
        TracePrintf("\nTraceContainingGraph: %s: Pin Name=%s. pFilter=NULL", title, pinName.text);
        return;
    }
    FILTER_INFO filterInfo = {};
    hr = pinInfo.pFilter->QueryFilterInfo(&filterInfo);
    // The filter's reference ends here on success and failure alike, so the returns below need not
    // release it. What follows uses only the copied names and the graph.
    pinInfo.pFilter->Release();
    if (FAILED(hr)) {
        TracePrintf(
            "\nTraceContainingGraph: %s. PinName=%s, Error %s calling "
            "pFilter->QueryFilterInfo",
            title, pinName.text, ErrorText(hr));
        return;
    }
    Narrow filterName(filterInfo.achName);
    if (filterInfo.pGraph == nullptr) {
        TracePrintf("\nTraceContainingGraph: %s. PinName=%s, FilterName=%s, pGraph=NULL", title,
                    pinName.text, filterName.text);
        return;
    }
    TracePrintf("\nTraceContainingGraph: %s. PinName=%s, FilterName=%s", title, pinName.text,
                filterName.text);
    TraceGraph("TraceContainingGraph", filterInfo.pGraph);
    // The graph's own reference from QueryFilterInfo is kept until TraceGraph has walked its
    // filters.
    filterInfo.pGraph->Release();
}

void TracePin(const char* title, IPin* pin) {
    // A NULL pin is allowed, because PinToText turns it into "(NULL)".
    TracePrintf("\n%s: %s", title, PinToText(pin));
}
