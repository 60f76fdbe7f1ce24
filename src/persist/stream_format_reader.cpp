#include "persist/stream_format_reader.h"

#include <cstring>
#include <memory>
#include <new>

#include "buffers/buffer.h"

namespace {

// Text units are read in pieces of this many bytes, so that a count read from the
// source sizes no buffer beyond the bytes that really arrive.
constexpr ULONG kTextChunk = 16384;

// The older text form: n narrow bytes; n and its terminator must fit the destination.
HRESULT ReadOlderText(IStreamFormatSource* source, LONG n, char* data, int size) {
    if (n < 0)
        return kBadTextCountHr;
    if (n >= size)
        return kTextTooLongHr;
    std::unique_ptr<char[]> text(new (std::nothrow) char[static_cast<size_t>(n) + 1]);
    if (!text)
        return E_OUTOFMEMORY;
    const HRESULT hr = ReadExactFrom(source, text.get(), static_cast<ULONG>(n));
    if (FAILED(hr))
        return hr;
    std::memcpy(data, text.get(), static_cast<size_t>(n));
    data[n] = 0;
    return S_OK;
}

HRESULT ReadText(IStreamFormatSource* source, char* data, int size,
                 UnitsToNarrowFunction toNarrow) {
    LONG first = 0;
    HRESULT hr = ReadExactFrom(source, &first, sizeof(first));
    if (FAILED(hr))
        return hr;
    if (first != kStreamTextMarker)
        return ReadOlderText(source, first, data, size);

    ULONG count = 0;
    hr = ReadExactFrom(source, &count, sizeof(count));
    if (FAILED(hr))
        return hr;
    if (count >= kMaxStreamTextUnits)
        return E_FAIL;
    if (size < 1)
        return kTextTooLongHr;
    // Each UTF-16 unit becomes at least half a narrow byte (a surrogate pair may become
    // one '?'), so a longer count cannot fit size - 1 bytes of text.
    if (count / 2 > static_cast<ULONG>(size - 1))
        return kTextTooLongHr;

    CBuffer units;
    const ULONG bytes = count * sizeof(WCHAR);
    for (ULONG done = 0; done < bytes;) {
        const ULONG piece = bytes - done < kTextChunk ? bytes - done : kTextChunk;
        BYTE* at = nullptr;
        hr = units.GetWritePointer(&at, static_cast<int>(piece));
        if (FAILED(hr))
            return hr;
        hr = ReadExactFrom(source, at, piece);
        if (FAILED(hr))
            return hr;
        units.m_nSize += static_cast<int>(piece);
        done += piece;
    }

    // The text ends at its first NUL unit.
    const WCHAR* wide = reinterpret_cast<const WCHAR*>(units.m_pData);
    int length = 0;
    while (static_cast<ULONG>(length) < count && wide[length] != 0)
        ++length;
    int narrow = 0;
    if (length > 0) {
        narrow = toNarrow(wide, length, nullptr, 0);
        if (narrow <= 0)
            return kNoTranslationHr;
    }
    if (narrow >= size)
        return kTextTooLongHr;
    if (narrow > 0) {
        // Converted aside first: a conversion that fails half-way leaves data as it was.
        std::unique_ptr<char[]> text(new (std::nothrow) char[static_cast<size_t>(narrow)]);
        if (!text)
            return E_OUTOFMEMORY;
        if (toNarrow(wide, length, text.get(), narrow) != narrow)
            return kNoTranslationHr;
        std::memcpy(data, text.get(), static_cast<size_t>(narrow));
    }
    data[narrow] = 0;
    return S_OK;
}

}  // namespace

HRESULT ReadExactFrom(IStreamFormatSource* source, void* data, ULONG n) {
    if (n == 0)
        return S_OK;
    ULONG got = 0;
    const HRESULT hr = source->ReadBytes(data, n, &got);
    if (FAILED(hr))
        return hr;
    return got == n ? S_OK : kStreamEndedHr;
}

HRESULT ReadStreamValue(IStreamFormatSource* source, void* data, int size, int kind,
                        UnitsToNarrowFunction toNarrow) {
    if (size < 0 || (size > 0 && !data))
        return E_INVALIDARG;
    if (kind == kValueText)
        return ReadText(source, static_cast<char*>(data), size, toNarrow);
    if (size == 0)
        return S_OK;
    // Read whole before it reaches the destination: a source that ends inside the
    // value leaves the destination as it was.
    BYTE small[16];
    std::unique_ptr<BYTE[]> large;
    BYTE* staging = small;
    if (size > static_cast<int>(sizeof(small))) {
        large.reset(new (std::nothrow) BYTE[size]);
        if (!large)
            return E_OUTOFMEMORY;
        staging = large.get();
    }
    const HRESULT hr = ReadExactFrom(source, staging, static_cast<ULONG>(size));
    if (FAILED(hr))
        return hr;
    std::memcpy(data, staging, static_cast<size_t>(size));
    return S_OK;
}
