#include "dshowutil/filter_display_name.h"

#include <cstring>

#include "baseclasses/com_ptr.h"
#include "dshowutil/component_name.h"
#include "trace/clsid_names.h"
#include "trace/wide_text.h"

namespace {

// The longest name converted, in UTF-16 units with the NUL: a component's BSTR is of any
// length, and both conversion buffers live on the stack.
constexpr int kMaxNameUnits = 260;
// FILTER_INFO's achName: 128 units, not terminated by every filter.
constexpr int kFilterInfoNameUnits = sizeof(FILTER_INFO::achName) / sizeof(WCHAR);

class BstrHolder {
public:
    BstrHolder() = default;
    BstrHolder(const BstrHolder&) = delete;
    BstrHolder& operator=(const BstrHolder&) = delete;
    ~BstrHolder() { SysFreeString(m_bstr); }
    BSTR* Out() { return &m_bstr; }
    BSTR Get() const { return m_bstr; }

private:
    BSTR m_bstr = nullptr;
};

// Bounded copy that always terminates: a longer text is cut.
void CopyCut(char* dst, int cb, const char* src) {
    size_t length = std::strlen(src);
    if (length >= static_cast<size_t>(cb))
        length = static_cast<size_t>(cb) - 1;
    std::memcpy(dst, src, length);
    dst[length] = 0;
}

// The first `units` UTF-16 units of text (fewer at a NUL) as narrow text into dst;
// FALSE, dst untouched, when the conversion fails.
BOOL CopyNarrow(char* dst, int cb, const wchar_t* text, int units) {
    wchar_t wide[kMaxNameUnits];
    int n = 0;
    if (text) {
        int limit = units < kMaxNameUnits - 1 ? units : kMaxNameUnits - 1;
        while (n < limit && text[n])
            n++;
        // A pair cut in half would convert to a stray character.
        bool cut = n == limit && limit < units && text[n] != 0;
        if (cut && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF)
            n--;
        std::memcpy(wide, text, static_cast<size_t>(n) * sizeof(wchar_t));
    }
    wide[n] = 0;
    char narrow[kMaxNameUnits * 2];
    if (!WideToNarrow(narrow, wide, (n + 1) * 2, CP_THREAD_ACP))
        return FALSE;
    CopyCut(dst, cb, narrow);
    return TRUE;
}

BOOL NameFromComponent(IBaseFilter* filter, char* name, int cb) {
    VtComPtr<IComponentName> component;
    if (FAILED(filter->QueryInterface(IID_IComponentName, component.OutVoid())) || !component)
        return FALSE;
    BstrHolder text;
    if (FAILED(component->GetName(text.Out())))
        return FALSE;
    // A null BSTR is the empty string, as COM has it.
    return CopyNarrow(name, cb, text.Get(), static_cast<int>(SysStringLen(text.Get())));
}

BOOL NameFromClass(IBaseFilter* filter, char* name, int cb) {
    CLSID clsid;
    if (FAILED(filter->GetClassID(&clsid)))
        return FALSE;
    return GuidToFriendlyName(&clsid, name, cb);
}

BOOL NameFromFilterInfo(IBaseFilter* filter, char* name, int cb) {
    FILTER_INFO info;
    std::memset(&info, 0, sizeof(info));
    HRESULT hr = filter->QueryFilterInfo(&info);
    // A success code other than S_OK may still hand over a graph reference.
    if (SUCCEEDED(hr) && info.pGraph)
        info.pGraph->Release();
    if (hr != S_OK || info.achName[0] == 0)
        return FALSE;
    return CopyNarrow(name, cb, info.achName, kFilterInfoNameUnits);
}

}  // namespace

int GetFilterDisplayName(IBaseFilter* filter, char* name, int cb) {
    if (!name || cb < 1)
        return 1;
    if (filter && (NameFromComponent(filter, name, cb) || NameFromClass(filter, name, cb) ||
                   NameFromFilterInfo(filter, name, cb)))
        return 0;
    CopyCut(name, cb, kDefaultDisplayName);
    return 1;
}

HRESULT GetObjectDisplayName(IUnknown* object, char* name, int cb) {
    if (!object)
        return E_POINTER;
    VtComPtr<IBaseFilter> filter;
    HRESULT hr = object->QueryInterface(IID_IBaseFilter, filter.OutVoid());
    if (FAILED(hr))
        return hr;
    if (!filter)
        return E_NOINTERFACE;
    return GetFilterDisplayName(filter.Get(), name, cb);
}
