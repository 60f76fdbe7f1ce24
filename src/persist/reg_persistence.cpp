/*
 * Moves one setting between a caller's buffer and a registry value, with the kind choosing the
 * route. Binary blocks go straight to the registry helpers, while typed values and texts pass
 * through a BSTR that the text conversions fill or consume. Init must run first, since both
 * directions use the root and subkey it stores.
 */
#include "persist/reg_persistence.h"

#include "atl/bstr.h"
#include "persist/reg_values.h"
#include "persist/typed_value_text.h"
#include "persist/value_text.h"

CNXRegReadablePersistence::~CNXRegReadablePersistence() = default;

HRESULT CNXRegReadablePersistence::Init(HKEY root, const char* subkey) {
    m_hRoot = root;
    return m_subkey.Assign(subkey);
}

HRESULT CNXRegReadablePersistence::Read(void* data, int size, const char* key, int kind,
                                        VARTYPE vt) {
    if (size < 0 || (size > 0 && !data))
        return E_INVALIDARG;
    if (kind == kValueBinary) {
        return RegReadBinaryExact(m_hRoot, m_subkey.Get(), key, data, static_cast<DWORD>(size))
                   ? S_OK
                   : E_FAIL;
    }
    VtBstr text;
    if (!RegReadString(m_hRoot, m_subkey.Get(), key, text.Out()))
        return E_FAIL;
    switch (kind) {
        case kValueTyped: {
            // An empty string is refused before any conversion, so data keeps what it held.
            if (text.IsEmpty())
                return E_FAIL;
            BSTR s = text.Get();
            return TextToTypedValue(&s, data, static_cast<size_t>(size), vt);
        }
        case kValueText:
            return CopyWideTextValue(static_cast<char*>(data), size, text.Get(),
                                     static_cast<int>(text.Length()));
        default:
            // Any other kind only probes: S_OK means a non-empty string value exists, and data is
            // not touched.
            return text.IsEmpty() ? E_FAIL : S_OK;
    }
}

HRESULT CNXRegReadablePersistence::Write(const void* data, int size, const char* key, int kind,
                                         VARTYPE vt) {
    // A text's size is not used.
    if (kind != kValueText && (size < 0 || (size > 0 && !data)))
        return E_INVALIDARG;
    if (kind == kValueBinary) {
        return RegWriteBinary(m_hRoot, m_subkey.Get(), key, data, static_cast<DWORD>(size))
                   ? S_OK
                   : E_FAIL;
    }
    VtBstr text;
    if (kind == kValueTyped) {
        const HRESULT hr = TypedValueToTextHr(data, static_cast<size_t>(size), vt, text.Out());
        if (FAILED(hr))
            return hr;
    } else if (kind == kValueText && data) {
        const HRESULT hr = text.AssignNarrow(static_cast<const char*>(data), CP_THREAD_ACP);
        if (FAILED(hr))
            return hr;
    }
    // Only a text may be stored empty, for example from null data. A null VT_BSTR converts with
    // S_OK but yields no text, so it ends here, as does a kind that is not listed.
    if (text.IsEmpty() && kind != kValueText)
        return E_FAIL;
    BSTR s = text.Get();
    return RegWriteString(m_hRoot, m_subkey.Get(), key, &s) ? S_OK : E_FAIL;
}
