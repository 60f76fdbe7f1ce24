#include "persist/typed_value_text.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>

#include "atl/bstr.h"
#include "atl/variant.h"
#include "persist/number_text.h"

namespace {

// VARIANT's data area: 8 bytes behind vt and the three reserved words.
BYTE* ValueField(VARIANT* v) {
    return reinterpret_cast<BYTE*>(&v->llVal);
}

// The most significant digits in the texts that VariantChangeType writes for a double
// and a float; a text with more was written in the C locale's form.
constexpr int kOleDoubleDigits = 15;
constexpr int kOleFloatDigits = 7;

// Doubles, floats, dates and currency values are written in the C locale's form, which
// holds them exactly (VariantChangeType's texts keep 15 digits and follow the user's
// locale, and some do not read back at all).
bool HasCText(VARTYPE vt) {
    return vt == VT_R8 || vt == VT_R4 || vt == VT_DATE || vt == VT_CY;
}

// The text as ASCII in *ascii; false when it holds anything else.
bool AsciiOf(BSTR text, std::unique_ptr<char[]>* ascii, size_t* n) {
    *n = SysStringLen(text);
    ascii->reset(new (std::nothrow) char[*n + 1]);
    if (!*ascii)
        return false;
    for (size_t i = 0; i < *n; ++i) {
        if (text[i] >= 0x80)
            return false;
        (*ascii)[i] = static_cast<char>(text[i]);
    }
    (*ascii)[*n] = 0;
    return true;
}

// A double or a float from a text in the C locale's form. Texts in the form that
// VariantChangeType writes as well (in any locale: no more digits than it keeps, an
// "E", no '-' before a zero) are read by it, in the invariant locale, so that files
// written before read exactly as they did; the rest by the C library's rules.
HRESULT ReadCFloating(BSTR text, const char* s, size_t n, const CNumberForm& form, VARTYPE vt,
                      BYTE* field) {
    const bool isFloat = vt == VT_R4;
    const bool cForm = form.special || form.negativeZero || form.lowerCaseExponent ||
                       form.significantDigits > (isFloat ? kOleFloatDigits : kOleDoubleDigits);
    if (!cForm) {
        VtVariant source;
        V_VT(source.Get()) = VT_BSTR;
        V_BSTR(source.Get()) = SysAllocStringLen(text, SysStringLen(text));
        if (!V_BSTR(source.Get()))
            return E_OUTOFMEMORY;
        VtVariant value;
        const HRESULT hr = VariantChangeTypeEx(value.Get(), source.Get(), LOCALE_INVARIANT, 0, vt);
        if (SUCCEEDED(hr))
            std::memcpy(field, ValueField(value.Get()), isFloat ? sizeof(float) : sizeof(double));
        return hr;
    }
    if (isFloat) {
        float v;
        if (!ParseCFloat(s, n, &v))
            return DISP_E_OVERFLOW;  // the form's only other failure
        std::memcpy(field, &v, sizeof(v));
    } else {
        double v;
        if (!ParseCDouble(s, n, &v))
            return DISP_E_OVERFLOW;
        std::memcpy(field, &v, sizeof(v));
    }
    return S_OK;
}

// The value of vt (R8, R4, DATE or CY) from its C text into field; S_FALSE when the text
// is not in that form, for VariantChangeType to read in the user's locale, as before.
HRESULT ReadCText(BSTR text, VARTYPE vt, BYTE* field) {
    std::unique_ptr<char[]> ascii;
    size_t n = 0;
    if (!AsciiOf(text, &ascii, &n))
        return ascii ? S_FALSE : E_OUTOFMEMORY;
    const char* s = ascii.get();
    const CNumberForm form = ExamineCNumber(s, n);
    if (!form.matches)
        return S_FALSE;
    switch (vt) {
        case VT_R8:
        case VT_R4:
            return ReadCFloating(text, s, n, form, vt, field);
        case VT_DATE: {
            // VariantChangeType writes a date as a date, never as a number.
            double v;
            if (!ParseCDouble(s, n, &v))
                return DISP_E_OVERFLOW;
            std::memcpy(field, &v, sizeof(v));
            return S_OK;
        }
        case VT_CY: {
            int64_t v;
            if (!ParseCCurrency(s, n, &v))
                return S_FALSE;  // an exponent or more than 4 decimals
            std::memcpy(field, &v, sizeof(v));
            return S_OK;
        }
        default:
            return S_FALSE;
    }
}

// The C text of the value in field: the first of the two forms ("%g", then "%e") that
// reads back as the same bits; E_INVALIDARG when neither does (a NaN that carries a
// payload).
HRESULT WriteCText(const BYTE* field, VARTYPE vt, BSTR* text) {
    char out[kNumberTextRoom];
    for (bool scientific : {false, true}) {
        size_t n;
        if (vt == VT_CY) {
            int64_t v;
            std::memcpy(&v, field, sizeof(v));
            n = CurrencyToCText(v, out);
        } else if (vt == VT_R4) {
            float v;
            std::memcpy(&v, field, sizeof(v));
            n = FloatToCText(v, scientific, out);
        } else {
            double v;
            std::memcpy(&v, field, sizeof(v));
            n = DoubleToCText(v, scientific, out);
        }
        if (n == 0)
            return E_FAIL;
        VtBstr candidate;
        HRESULT hr = candidate.AssignNarrow(out, CP_ACP);
        if (FAILED(hr))
            return hr;
        BYTE back[kMaxTypedValueSize] = {};
        hr = ReadCText(candidate.Get(), vt, back);
        if (hr == E_OUTOFMEMORY)
            return hr;
        const size_t size = vt == VT_R4 ? sizeof(float) : sizeof(double);
        if (hr == S_OK && std::memcmp(back, field, size) == 0) {
            *text = candidate.Detach();
            return S_OK;
        }
    }
    return E_INVALIDARG;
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
        std::memcpy(&value, data, sizeof(value));
        if (!value)
            return S_OK;
        *text = SysAllocStringLen(value, SysStringLen(value));
        return *text ? S_OK : E_OUTOFMEMORY;
    }
    VtVariant v;
    V_VT(v.Get()) = vt;
    std::memcpy(ValueField(v.Get()), data, size);
    if (HasCText(vt))
        return WriteCText(ValueField(v.Get()), vt, text);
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
    if (HasCText(vt)) {
        BYTE field[kMaxTypedValueSize] = {};
        hr = ReadCText(source, vt, field);
        if (FAILED(hr))
            return hr;  // the caller's value stays as it was
        if (hr == S_OK) {
            std::memcpy(data, field, size);
            return S_OK;
        }
    }
    VtVariant v;
    V_VT(v.Get()) = VT_BSTR;
    V_BSTR(v.Get()) = SysAllocStringLen(source, SysStringLen(source));
    if (!V_BSTR(v.Get()))
        return E_OUTOFMEMORY;
    if (vt != VT_BSTR) {
        hr = VariantChangeType(v.Get(), v.Get(), 0, vt);
        if (FAILED(hr))
            return hr;  // the caller's value stays as it was
    }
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
