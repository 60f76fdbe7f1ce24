/*
 * Converts settings values to and from text by laying their raw bytes in a VARIANT's data area and
 * letting VariantChangeType do the work. Both directions first pass CheckTypedValue, which bounds
 * the later copies to the 8-byte area. Strings skip the conversion and are duplicated. The
 * narrow-text entry widens its input and joins the same path.
 */
#include "persist/typed_value_text.h"

#include <cstring>

#include "atl/bstr.h"
#include "atl/variant.h"

namespace {

// VARIANT's data area: 8 bytes behind vt and the three reserved words.
BYTE* ValueField(VARIANT* v) {
    return reinterpret_cast<BYTE*>(&v->llVal);
}

}  // namespace

HRESULT CheckTypedValue(size_t size, VARTYPE vt) {
    switch (vt) {
        case VT_I1:
        case VT_UI1:
        case VT_I2:
        case VT_UI2:
        case VT_I4:
        case VT_UI4:
        case VT_INT:
        case VT_UINT:
        case VT_I8:
        case VT_UI8:
        case VT_R4:
        case VT_R8:
        case VT_CY:
        case VT_DATE:
        case VT_BOOL:
        case VT_ERROR:
            break;
        case VT_BSTR:
            // The value is the BSTR pointer itself, so its size is that of a pointer and not the
            // length of the string.
            if (size != sizeof(BSTR))
                return E_INVALIDARG;
            break;
        default:
            return DISP_E_BADVARTYPE;
    }
    return size <= kMaxTypedValueSize ? S_OK : E_INVALIDARG;
}

HRESULT TypedValueToTextHr(const void* data, size_t size, VARTYPE vt, BSTR* text) {
    *text = nullptr;
    HRESULT hr = CheckTypedValue(size, vt);
    if (FAILED(hr))
        return hr;
    if (size > 0 && !data)
        return E_POINTER;
    if (vt == VT_BSTR) {
        // The caller's string is only read, never freed.
        BSTR value;
        // data is untyped bytes, so the pointer is copied out of it instead of being read through
        // a cast.
        std::memcpy(&value, data, sizeof(value));
        if (!value)
            return S_OK;
        *text = SysAllocStringLen(value, SysStringLen(value));
        return *text ? S_OK : E_OUTOFMEMORY;
    }
    VtVariant v;
    V_VT(v.Get()) = vt;
    std::memcpy(ValueField(v.Get()), data, size);
    hr = VariantChangeType(v.Get(), v.Get(), 0, VT_BSTR);
    if (FAILED(hr))
        return hr;
    if (V_VT(v.Get()) != VT_BSTR || !V_BSTR(v.Get()))
        return E_FAIL;
    *text = V_BSTR(v.Get());
    V_VT(v.Get()) = VT_EMPTY;  // handed to the caller
    return S_OK;
}

BSTR TypedValueToText(const void* data, size_t size, VARTYPE vt) {
    BSTR text = nullptr;
    // NULL stands both for a null string and for a failure; callers that must tell them apart need
    // TypedValueToTextHr.
    return SUCCEEDED(TypedValueToTextHr(data, size, vt, &text)) ? text : nullptr;
}

HRESULT TextToTypedValue(const BSTR* text, void* data, size_t size, VARTYPE vt) {
    HRESULT hr = CheckTypedValue(size, vt);
    if (FAILED(hr))
        return hr;
    if (size > 0 && !data)
        return E_POINTER;
    const BSTR source = text ? *text : nullptr;
    VtVariant v;
    V_VT(v.Get()) = VT_BSTR;
    // The conversion below works in place and frees its source string, so it gets a copy and *text
    // stays the caller's. A null source becomes an empty string, not a null one.
    V_BSTR(v.Get()) = SysAllocStringLen(source, SysStringLen(source));
    if (!V_BSTR(v.Get()))
        return E_OUTOFMEMORY;
    if (vt != VT_BSTR) {
        hr = VariantChangeType(v.Get(), v.Get(), 0, vt);
        if (FAILED(hr))
            return hr;  // the caller's value stays as it was
    }
    // Copies the leading size bytes of the result: a VT_I4 of 5 with size 4 gives 05 00 00 00. For
    // VT_BSTR the pointer is copied, and the line below keeps v from freeing it.
    std::memcpy(data, ValueField(v.Get()), size);
    if (vt == VT_BSTR)
        V_VT(v.Get()) = VT_EMPTY;  // the caller owns the string now
    return S_OK;
}

HRESULT AnsiTextToTypedValue(const char* text, void* data, size_t size, VARTYPE vt) {
    VtBstr wide;
    const HRESULT hr = wide.AssignNarrow(text, CP_THREAD_ACP);
    if (FAILED(hr))
        return hr;
    BSTR s = wide.Get();
    return TextToTypedValue(&s, data, size, vt);
}
