/*
 * Checks that a text fits the caller's buffer before touching it, converting UTF-16 input to
 * narrow bytes first so that the limit applies to the converted length.
 */
#include "persist/value_text.h"

#include <cstring>

#include "atl/text.h"

HRESULT CopyTextValue(char* data, int size, const char* text, int length) {
    if (!data || size < 0 || length < 0)
        return E_INVALIDARG;
    // Equality fails too, because the terminator needs a byte: length 4 requires size 5.
    if (length >= size)
        return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
    if (length > 0)
        std::memcpy(data, text, static_cast<size_t>(length));
    data[length] = 0;
    return S_OK;
}

HRESULT CopyWideTextValue(char* data, int size, const WCHAR* text, int length) {
    VtNarrowText narrow;
    const HRESULT hr = narrow.AssignWide(text, text ? length : 0, CP_THREAD_ACP);
    if (FAILED(hr))
        return hr;
    return CopyTextValue(data, size, narrow.Get(), narrow.Length());
}
