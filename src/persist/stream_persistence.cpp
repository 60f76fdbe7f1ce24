#include "persist/stream_persistence.h"

#include <cstring>
#include <memory>
#include <new>

#include "buffers/buffer.h"

namespace {

constexpr LONG kTextMarker = -1;
// Text units are read in pieces of this many bytes, so that a count read from the stream
// sizes no buffer beyond the bytes that really arrive.
constexpr ULONG kTextChunk = 16384;

HRESULT TextTooLong() {
    return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
}

}  // namespace

HRESULT ReadExact(IStream* stream, void* data, ULONG n) {
    if (n == 0)
        return S_OK;
    ULONG got = 0;
    const HRESULT hr = stream->Read(data, n, &got);
    if (FAILED(hr))
        return hr;
    return got == n ? S_OK : HRESULT_FROM_WIN32(ERROR_HANDLE_EOF);
}

HRESULT WriteExact(IStream* stream, const void* data, ULONG n) {
    if (n == 0)
        return S_OK;
    ULONG written = 0;
    const HRESULT hr = stream->Write(data, n, &written);
    if (FAILED(hr))
        return hr;
    return written == n ? S_OK : STG_E_MEDIUMFULL;
}

CNXStreamPersistence::~CNXStreamPersistence() {
    if (m_pStream)
        m_pStream->Release();
}

void CNXStreamPersistence::Attach(IStream* stream) {
    if (stream)
        stream->AddRef();
    if (m_pStream)
        m_pStream->Release();
    m_pStream = stream;
}

HRESULT CNXStreamPersistence::Write(const void* data, int size, const char*, int kind, VARTYPE) {
    if (!m_pStream)
        return E_UNEXPECTED;
    if (kind == kValueText)
        return WriteText(static_cast<const char*>(data));
    if (size < 0 || (size > 0 && !data))
        return E_INVALIDARG;
    return WriteExact(m_pStream, data, static_cast<ULONG>(size));
}

HRESULT CNXStreamPersistence::WriteText(const char* text) {
    const int narrow = text ? static_cast<int>(std::strlen(text)) : 0;
    int units = 0;
    if (narrow > 0) {
        units = MultiByteToWideChar(CP_THREAD_ACP, 0, text, narrow, nullptr, 0);
        if (units <= 0)
            return E_FAIL;
    }
    if (static_cast<ULONG>(units) >= kMaxStreamTextUnits)
        return E_FAIL;
    std::unique_ptr<WCHAR[]> wide(new (std::nothrow) WCHAR[units + 1]);
    if (!wide)
        return E_OUTOFMEMORY;
    if (units > 0 &&
        MultiByteToWideChar(CP_THREAD_ACP, 0, text, narrow, wide.get(), units) != units)
        return E_FAIL;
    const LONG marker = kTextMarker;
    const LONG count = units;
    HRESULT hr = WriteExact(m_pStream, &marker, sizeof(marker));
    if (SUCCEEDED(hr))
        hr = WriteExact(m_pStream, &count, sizeof(count));
    if (SUCCEEDED(hr))
        hr = WriteExact(m_pStream, wide.get(), static_cast<ULONG>(units) * sizeof(WCHAR));
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CNXStreamPersistence::Read(void* data, int size, const char*, int kind, VARTYPE) {
    if (!m_pStream)
        return E_UNEXPECTED;
    if (size < 0 || (size > 0 && !data))
        return E_INVALIDARG;
    if (kind == kValueText)
        return ReadText(static_cast<char*>(data), size);
    if (size == 0)
        return S_OK;
    // The value is read whole before it reaches the destination: a stream that ends
    // inside it leaves the destination as it was.
    BYTE small[16];
    std::unique_ptr<BYTE[]> large;
    BYTE* staging = small;
    if (size > static_cast<int>(sizeof(small))) {
        large.reset(new (std::nothrow) BYTE[size]);
        if (!large)
            return E_OUTOFMEMORY;
        staging = large.get();
    }
    const HRESULT hr = ReadExact(m_pStream, staging, static_cast<ULONG>(size));
    if (FAILED(hr))
        return hr;
    std::memcpy(data, staging, static_cast<size_t>(size));
    return S_OK;
}

HRESULT CNXStreamPersistence::ReadText(char* data, int size) {
    LONG first = 0;
    HRESULT hr = ReadExact(m_pStream, &first, sizeof(first));
    if (FAILED(hr))
        return hr;

    if (first != kTextMarker) {
        // The older form: n narrow bytes; n and its terminator must fit the destination.
        if (first < 0)
            return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
        if (first >= size)
            return TextTooLong();
        std::unique_ptr<char[]> text(new (std::nothrow) char[first + 1]);
        if (!text)
            return E_OUTOFMEMORY;
        hr = ReadExact(m_pStream, text.get(), static_cast<ULONG>(first));
        if (FAILED(hr))
            return hr;
        std::memcpy(data, text.get(), static_cast<size_t>(first));
        data[first] = 0;
        return S_OK;
    }

    ULONG count = 0;
    hr = ReadExact(m_pStream, &count, sizeof(count));
    if (FAILED(hr))
        return hr;
    if (count >= kMaxStreamTextUnits)
        return E_FAIL;
    if (size < 1)
        return TextTooLong();
    // Each UTF-16 unit becomes at least half a narrow byte (a surrogate pair may become
    // one '?'), so a longer count cannot fit size - 1 bytes of text.
    if (count / 2 > static_cast<ULONG>(size - 1))
        return TextTooLong();

    CBuffer units;
    const ULONG bytes = count * sizeof(WCHAR);
    for (ULONG done = 0; done < bytes;) {
        const ULONG piece = bytes - done < kTextChunk ? bytes - done : kTextChunk;
        BYTE* at = nullptr;
        hr = units.GetWritePointer(&at, static_cast<int>(piece));
        if (FAILED(hr))
            return hr;
        hr = ReadExact(m_pStream, at, piece);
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
        narrow = WideCharToMultiByte(CP_THREAD_ACP, 0, wide, length, nullptr, 0, nullptr, nullptr);
        if (narrow <= 0)
            return HRESULT_FROM_WIN32(ERROR_NO_UNICODE_TRANSLATION);
    }
    if (narrow >= size)
        return TextTooLong();
    if (narrow > 0 && WideCharToMultiByte(CP_THREAD_ACP, 0, wide, length, data, narrow, nullptr,
                                          nullptr) != narrow)
        return HRESULT_FROM_WIN32(ERROR_NO_UNICODE_TRANSLATION);
    data[narrow] = 0;
    return S_OK;
}
