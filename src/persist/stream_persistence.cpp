/*
 * Writes and reads settings one after another on a COM stream, so values must be read in the order
 * and with the kinds they were written; key and VARTYPE are ignored. Writing happens here, while
 * reading goes through ReadStreamValue, which gets a StreamSource and a conversion callback.
 * Attach must supply a stream first, otherwise both directions answer E_UNEXPECTED.
 */
#include "persist/stream_persistence.h"

#include <cstring>
#include <memory>
#include <new>

#include "persist/stream_format_reader.h"

namespace {

// Adapts an IStream to the portable reader. It borrows the stream without a reference, so it must
// not outlive the call that creates it.
class StreamSource : public IStreamFormatSource {
public:
    explicit StreamSource(IStream* stream) : m_stream(stream) {}
    HRESULT ReadBytes(void* dst, ULONG n, ULONG* got) override {
        return m_stream->Read(dst, n, got);
    }

private:
    IStream* m_stream;
};

int UnitsToThreadCodePage(const WCHAR* units, int count, char* dst, int room) {
    const int n = WideCharToMultiByte(CP_THREAD_ACP, 0, units, count, dst, room, nullptr, nullptr);
    // WideCharToMultiByte answers 0 on failure, which becomes the -1 that the callback's contract
    // asks for.
    return n > 0 ? n : -1;
}

}  // namespace

HRESULT ReadExact(IStream* stream, void* data, ULONG n) {
    StreamSource source(stream);
    return ReadExactFrom(&source, data, n);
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
    // The new reference is taken before the old one is dropped, so attaching the stream already
    // held cannot destroy it in between.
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
        // This first call only measures; the second must produce exactly the same number of units.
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
    // All conversion is done by now, so a text that cannot be converted puts nothing on the
    // stream. "Hi" takes 12 bytes: marker 4, count 4 and two units of 2 each.
    const LONG marker = kStreamTextMarker;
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
    StreamSource source(m_pStream);
    return ReadStreamValue(&source, data, size, kind, UnitsToThreadCodePage);
}
