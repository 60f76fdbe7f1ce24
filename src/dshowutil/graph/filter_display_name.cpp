#include "dshowutil/graph/filter_display_name.h"

#include <cstring>

#include "baseclasses/com_ptr.h"
#include "dshowutil/graph/component_name.h"
#include "trace/clsid_names.h"
#include "trace/wide_text.h"

namespace {

// UTF-16 units converted at a time: a component's BSTR is of any length, and both
// conversion buffers live on the stack.
constexpr int kChunkUnits = 256;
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

bool IsHighSurrogate(wchar_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

// n UTF-16 units (at most kChunkUnits) as narrow text into narrow; its length, or -1
// when the conversion fails.
int ConvertUnits(const wchar_t* text, int n, char (&narrow)[(kChunkUnits + 1) * 2]) {
    wchar_t wide[kChunkUnits + 1];
    std::memcpy(wide, text, static_cast<size_t>(n) * sizeof(wchar_t));
    wide[n] = 0;
    if (!WideToNarrow(narrow, wide, (n + 1) * 2, CP_THREAD_ACP))
        return -1;
    return static_cast<int>(std::strlen(narrow));
}

// The first `units` UTF-16 units of text (fewer at a NUL) as narrow text into dst, cut
// to the whole characters that fit in cb bytes with the NUL. FALSE when a conversion
// fails; the lookup's next source then writes dst.
BOOL CopyNarrow(char* dst, int cb, const wchar_t* text, int units) {
    int room = cb - 1;
    int written = 0;
    int done = 0;
    while (text && done < units && text[done] && written < room) {
        int n = 0;
        while (n < kChunkUnits && done + n < units && text[done + n])
            n++;
        // A pair cut in half would convert to a stray character.
        bool more = done + n < units && text[done + n] != 0;
        if (more && IsHighSurrogate(text[done + n - 1]))
            n--;
        char narrow[(kChunkUnits + 1) * 2];
        int length = ConvertUnits(text + done, n, narrow);
        if (length < 0)
            return FALSE;
        if (length <= room - written) {
            std::memcpy(dst + written, narrow, static_cast<size_t>(length));
            written += length;
            done += n;
            continue;
        }
        // The last chunk that reaches dst: character by character, so that the cut
        // falls between characters (a double-byte one is never split).
        for (int i = 0; i < n;) {
            int step = i + 1 < n && IsHighSurrogate(text[done + i]) ? 2 : 1;
            length = ConvertUnits(text + done + i, step, narrow);
            if (length < 0)
                return FALSE;
            if (length > room - written)
                break;
            std::memcpy(dst + written, narrow, static_cast<size_t>(length));
            written += length;
            i += step;
        }
        break;
    }
    dst[written] = 0;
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
