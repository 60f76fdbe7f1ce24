#include "persist/xml_persistence.h"

#include <climits>
#include <cstring>
#include <cstdint>
#include <memory>
#include <new>

#include "atl/bstr.h"
#include "persist/base64_encoder.h"
#include "persist/temp_file_beside.h"
#include "persist/typed_value_text.h"
#include "persist/value_text.h"
#include "persist/xml_chars.h"
#include "persist/xml_paths.h"

namespace {

// The process-wide section name, made when the module loads and freed when it unloads.
class ParametersName {
public:
    ParametersName() : m_name(SysAllocString(L"PARAMETERS")) {}
    ~ParametersName() { SysFreeString(m_name); }
    BSTR Get() const { return m_name; }

private:
    BSTR m_name;
};

// SysAllocString can fail while the module loads, where nothing can report it, so Read and Write
// test the name for NULL at each use.
const ParametersName g_parameters;

HRESULT ToBstr(const char* narrow, VtBstr* wide) {
    return wide->AssignNarrow(narrow, CP_THREAD_ACP);
}

}  // namespace

BSTR ParametersElementName() {
    return g_parameters.Get();
}

// Saves nothing: writes not followed by Commit are dropped with the document.
CNXXMLFilePersistence::~CNXXMLFilePersistence() = default;

HRESULT CNXXMLFilePersistence::Init(const char* file, const char* title) {
    if (!file)
        return E_INVALIDARG;
    HRESULT hr = m_file.Assign(file);
    if (SUCCEEDED(hr))
        hr = m_title.Assign(title);
    return hr;
}

HRESULT CNXXMLFilePersistence::Open(int mode) {
    if (m_nOpenMode != kNotOpened)
        return m_nOpenMode == mode && m_document ? S_OK : E_FAIL;
    // Recorded first: a failed open is not tried again.
    m_nOpenMode = mode;
    VtBstr text;
    if (mode == kOpenedForReading) {
        HRESULT hr = ToBstr(m_file.Get(), &text);
        if (FAILED(hr))
            return hr;
        BSTR section = ParametersElementName();
        if (!section)
            return E_OUTOFMEMORY;
        m_document.Attach(LoadFile(text.Get()));
        if (!m_document)
            return E_FAIL;
        hr = m_values.Build(m_document.Get(), section);
        if (FAILED(hr))
            m_document.Reset();
        return hr;
    }
    if (mode == kOpenedForWriting) {
        HRESULT hr = ToBstr(m_title.Get(), &text);
        if (FAILED(hr))
            return hr;
        try {
            m_document.Attach(CreateDocument());
        } catch (const CNXHRFailedException& e) {
            return e.m_hr;
        }
        if (!NewDocument(m_document.Get(), text.Get())) {
            m_document.Reset();
            return E_FAIL;
        }
        return S_OK;
    }
    return E_FAIL;
}

HRESULT CNXXMLFilePersistence::MakeBinaryText(const void* data, int size, VtWideText* text) {
    // 4 * ceil(size / 3) characters and an LF behind every 72 of them.
    const int64_t chars = (static_cast<int64_t>(size) + 2) / 3 * 4;
    const int64_t total = chars + chars / 72;
    if (total >= INT_MAX)
        return E_INVALIDARG;
    // The extra byte is for the terminator; the encoder is told only total, so it stays free.
    std::unique_ptr<BYTE[]> out(new (std::nothrow) BYTE[static_cast<size_t>(total) + 1]);
    if (!out)
        return E_OUTOFMEMORY;
    CNXBase64Encoder encoder;
    const int n =
        encoder.Encode(static_cast<const BYTE*>(data), size, out.get(), static_cast<int>(total));
    out[n] = 0;
    return text->AssignNarrow(reinterpret_cast<const char*>(out.get()), CP_THREAD_ACP);
}

HRESULT CNXXMLFilePersistence::Write(const void* data, int size, const char* key, int kind,
                                     VARTYPE vt) {
    HRESULT hr = Open(kOpenedForWriting);
    if (FAILED(hr))
        return hr;
    BSTR section = ParametersElementName();
    if (!section)
        return E_OUTOFMEMORY;
    VtBstr text;
    bool mayBeEmpty = kind == kValueText;
    switch (kind) {
        case kValueBinary: {
            if (size < 0 || (size > 0 && !data))
                return E_INVALIDARG;
            VtWideText base64;
            hr = MakeBinaryText(data, size, &base64);
            if (SUCCEEDED(hr))
                hr = text.AssignWide(base64.Get(), base64.Length());
            mayBeEmpty = true;  // an empty block is an empty element
            break;
        }
        case kValueText:
            if (data)
                hr = ToBstr(static_cast<const char*>(data), &text);
            break;
        case kValueTyped:
            hr = TypedValueToTextHr(data, static_cast<size_t>(size < 0 ? 0 : size), vt, text.Out());
            break;
        default:
            break;
    }
    if (FAILED(hr))
        return hr;
    if (text.IsEmpty() && !mayBeEmpty)
        return E_FAIL;
    // MSXML would drop such a character or save a file that does not load.
    if (!IsXmlText(reinterpret_cast<const char16_t*>(text.Get()), text.Length()))
        return E_INVALIDARG;
    VtBstr wideKey;
    hr = ToBstr(key, &wideKey);
    if (FAILED(hr))
        return hr;
    VtComPtr<IXMLDOMNode> added;
    added.Attach(AppendValue(m_document.Get(), section, wideKey.Get(), text.Get()));
    return added ? S_OK : E_FAIL;
}

namespace {

// XML 1.0 2.3 [3] S.
bool IsXmlBlank(WCHAR c) {
    return c == 0x20 || c == 0x9 || c == 0xD || c == 0xA;
}

// text without the blanks around it.
HRESULT TrimBlanks(VtBstr* text) {
    const BSTR s = text->Get();
    UINT first = 0;
    UINT end = SysStringLen(s);
    while (first < end && IsXmlBlank(s[first]))
        ++first;
    while (end > first && IsXmlBlank(s[end - 1]))
        --end;
    if (first == 0 && end == SysStringLen(s))
        return S_OK;
    BSTR trimmed = SysAllocStringLen(s + first, end - first);
    if (!trimmed)
        return E_OUTOFMEMORY;
    text->Reset(trimmed);
    return S_OK;
}

// The text of the first of nodes that has one (without its blanks, when trim is set);
// *present tells whether there was a node at all.
HRESULT FirstText(const CXmlValueIndex::Nodes* nodes, bool trim, VtBstr* text, bool* present) {
    text->Reset();
    *present = nodes && !nodes->empty();
    if (!nodes)
        return S_OK;
    for (const VtComPtr<IXMLDOMNode>& node : *nodes) {
        HRESULT hr = node->get_text(text->Out());
        if (SUCCEEDED(hr) && trim)
            hr = TrimBlanks(text);
        if (FAILED(hr))
            return hr;
        if (!text->IsEmpty())
            return S_OK;
    }
    return S_OK;
}

}  // namespace

HRESULT CNXXMLFilePersistence::ReadBinary(BSTR text, bool present, void* data, int size) {
    // An empty element is a block of no bytes.
    if (SysStringLen(text) == 0)
        return present && size == 0 ? S_OK : E_FAIL;
    VtNarrowText narrow;
    HRESULT hr = narrow.AssignWide(text, static_cast<int>(SysStringLen(text)), CP_THREAD_ACP);
    if (FAILED(hr))
        return hr;
    const int room = CNXBase64Encoder::GetDecodedSize(narrow.Length());
    std::unique_ptr<BYTE[]> decoded(new (std::nothrow) BYTE[room == 0 ? 1 : room]);
    if (!decoded)
        return E_OUTOFMEMORY;
    CNXBase64Encoder decoder;
    const int n = decoder.Decode(reinterpret_cast<const BYTE*>(narrow.Get()), narrow.Length(),
                                 decoded.get(), room);
    // A block of another length than the one asked for, shorter or longer, is no value
    // for this setting: the destination is left as it was.
    if (n != size)
        return E_FAIL;
    if (n > 0)
        std::memcpy(data, decoded.get(), static_cast<size_t>(n));
    return S_OK;
}

HRESULT CNXXMLFilePersistence::Read(void* data, int size, const char* key, int kind, VARTYPE vt) {
    if (size < 0 || (size > 0 && !data))
        return E_INVALIDARG;
    HRESULT hr = Open(kOpenedForReading);
    if (FAILED(hr))
        return hr;
    VtBstr wideKey;
    hr = ToBstr(key, &wideKey);
    if (FAILED(hr))
        return hr;
    const CXmlValueIndex::Nodes* nodes = nullptr;
    hr = m_values.Find(wideKey.Get(), &nodes);
    if (FAILED(hr))
        return hr;
    // Texts are read as written. Numbers and blocks are read without the blanks around
    // them, which a file laid out by hand may have.
    const bool trim = kind != kValueText && !(kind == kValueTyped && vt == VT_BSTR);
    VtBstr text;
    bool present = false;
    hr = FirstText(nodes, trim, &text, &present);
    if (hr == E_OUTOFMEMORY)
        return hr;
    // A DOM failure during the lookup reads as an absent key.
    if (FAILED(hr))
        text.Reset();
    if (kind == kValueBinary)
        return ReadBinary(text.Get(), present, data, size);
    if (text.IsEmpty() && kind != kValueText)
        return E_FAIL;
    switch (kind) {
        case kValueTyped: {
            BSTR s = text.Get();
            return TextToTypedValue(&s, data, static_cast<size_t>(size), vt);
        }
        case kValueText:
            return CopyWideTextValue(static_cast<char*>(data), size, text.Get(),
                                     static_cast<int>(text.Length()));
        default:
            return S_OK;
    }
}

HRESULT CNXXMLFilePersistence::Commit() {
    if (m_nOpenMode != kOpenedForWriting || !m_document)
        return S_FALSE;
    VtNarrowText directory;
    HRESULT hr = GetPathDirectory(m_file.Get(), TRUE, &directory);
    if (FAILED(hr))
        return hr;
    if (directory.Length() > 0)
        CreateDirectoryPath(directory.Get());  // a level that exists already fails

    // The document is saved into memory and written out by the temporary file itself,
    // which flushes it to the disk before it replaces the target (and, unlike MSXML's
    // save by path, takes no path as a URL).
    VtComPtr<IStream> stream;
    hr = CreateStreamOnHGlobal(nullptr, TRUE, stream.Out());
    if (FAILED(hr))
        return hr;
    VARIANT destination;
    VariantInit(&destination);
    V_VT(&destination) = VT_UNKNOWN;
    V_UNKNOWN(&destination) = stream.Get();
    hr = m_document->save(destination);
    if (FAILED(hr))
        return hr;
    LARGE_INTEGER zero = {};
    hr = stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    if (FAILED(hr))
        return hr;
    CTempFileBeside temp;
    hr = temp.Create(m_file.Get());
    if (SUCCEEDED(hr))
        hr = temp.WriteFrom(stream.Get());
    if (SUCCEEDED(hr))
        hr = temp.MoveOver(m_file.Get());
    return FAILED(hr) ? hr : S_OK;
}
