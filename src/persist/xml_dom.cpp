// The DOM operations of the XML back end.
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "atl/bstr.h"
#include "atl/variant.h"
#include "atl/com_ptr.h"
#include "persist/settings_file.h"
#include "persist/xml_chars.h"
#include "persist/xml_persistence.h"
#include "persist/xml_prescan.h"

namespace {

// mingw's CLSID_DOMDocument names a GUID that its libuuid lacks: the class is found by
// its ProgID.
const wchar_t kDomDocumentProgId[] = L"Msxml2.DOMDocument";
// mingw's libuuid lacks IID_IXMLDOMDocument2: its published value.
const IID kIID_IXMLDOMDocument2 = {
    0x2933bf95, 0x7b36, 0x11d2, {0xb2, 0x0e, 0x00, 0xc0, 0x4f, 0x98, 0x3e, 0x60}};

// Some DOMs make elements of any name, and a document holding one no longer loads.
bool IsElementName(BSTR name) {
    // SysStringLen of a NULL BSTR is 0, so a missing name is refused like an empty one.
    return IsXmlName(reinterpret_cast<const char16_t*>(name), SysStringLen(name));
}

// The node belongs to the document but is not in its tree until AppendChild puts it there. The
// caller releases the reference returned.
IXMLDOMNode* NewElement(IXMLDOMDocument* document, BSTR name) {
    if (!IsElementName(name))
        return nullptr;
    VARIANT type;
    VariantInit(&type);
    V_VT(&type) = VT_I4;
    V_I4(&type) = NODE_ELEMENT;
    VtBstr noNamespace;
    if (FAILED(noNamespace.AssignWide(L"")))
        return nullptr;
    IXMLDOMNode* node = nullptr;
    if (FAILED(document->createNode(type, name, noNamespace.Get(), &node)))
        return nullptr;
    return node;
}

// Appends child to parent; the node added, or NULL.
IXMLDOMNode* AppendChild(IXMLDOMNode* parent, IXMLDOMNode* child) {
    // The reference returned is the caller's and comes on top of the one held on child, so both
    // have to be released.
    IXMLDOMNode* added = nullptr;
    if (FAILED(parent->appendChild(child, &added)))
        return nullptr;
    return added;
}

BSTR EmptyText() {
    return SysAllocString(L"");
}

}  // namespace

// Reports failure by throwing CNXHRFailedException, never by NULL, so a caller that answers with
// an HRESULT or NULL must catch it. The caller owns the reference returned.
IXMLDOMDocument* CNXXMLFilePersistence::CreateDocument() {
    CLSID clsid;
    HRESULT hr = CLSIDFromProgID(kDomDocumentProgId, &clsid);
    if (FAILED(hr))
        throw CNXHRFailedException(hr);
    VtComPtr<IXMLDOMDocument> document;
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                          document.OutVoid());
    if (FAILED(hr))
        throw CNXHRFailedException(hr);
    // Parse before load returns; no DTD validation, nothing external fetched. A new
    // document keeps no white-space-only text (its template's line feeds).
    document->put_async(VARIANT_FALSE);
    document->put_validateOnParse(VARIANT_FALSE);
    document->put_resolveExternals(VARIANT_FALSE);
    document->put_preserveWhiteSpace(VARIANT_FALSE);
    VtComPtr<IXMLDOMDocument2> document2;
    // Best effort: a DOM without this interface or property still gives a usable document, because
    // LoadFile looks for a DTD itself after parsing.
    if (SUCCEEDED(document->QueryInterface(kIID_IXMLDOMDocument2, document2.OutVoid()))) {
        VtBstr name;
        if (SUCCEEDED(name.AssignWide(L"ProhibitDTD"))) {
            VARIANT on;
            VariantInit(&on);
            V_VT(&on) = VT_BOOL;
            V_BOOL(&on) = VARIANT_TRUE;
            document2->setProperty(name.Get(), on);
        }
    }
    return document.Detach();
}

IXMLDOMDocument* CNXXMLFilePersistence::LoadFile(BSTR path) {
    // The file is read here and handed to MSXML as a stream: MSXML takes a path as a URL,
    // so that "50%41off.xml" would load "50Aoff.xml".
    HGLOBAL block = nullptr;
    ULONG size = 0;
    if (FAILED(ReadSettingsFile(path, &block, &size)))
        return nullptr;
    // The prescan sees the raw bytes before any parser does. A failed lock counts as not passing.
    const BYTE* bytes = static_cast<const BYTE*>(GlobalLock(block));
    const bool passes = bytes && PassesXmlPrescan(bytes, size);
    GlobalUnlock(block);
    VtComPtr<IStream> stream;
    // Ownership of the block changes here. When the prescan fails no stream is made, and when
    // creation fails the block is still ours, so both cases free it. After success the stream
    // frees it on its last release (the TRUE), and a GlobalFree further down would free it twice.
    if (!passes || FAILED(CreateStreamOnHGlobal(block, TRUE, stream.Out()))) {
        GlobalFree(block);
        return nullptr;
    }
    ULARGE_INTEGER length;
    // GlobalAlloc may round a block up, and the stream takes its length from the block. Cutting it
    // to the file's size keeps stray bytes behind the last tag away from the parser.
    length.QuadPart = size;
    if (FAILED(stream->SetSize(length)))
        return nullptr;
    try {
        VtComPtr<IXMLDOMDocument> document;
        document.Attach(CreateDocument());
        // A text is read as it was written, with its blanks.
        document->put_preserveWhiteSpace(VARIANT_TRUE);
        VARIANT source;
        VariantInit(&source);
        V_VT(&source) = VT_UNKNOWN;
        // The VARIANT only borrows the stream's pointer. It must not be cleared, since that would
        // release a reference it never took.
        V_UNKNOWN(&source) = stream.Get();
        VARIANT_BOOL loaded = VARIANT_FALSE;
        // A parse error comes back as S_FALSE, which FAILED lets through, so loaded has to be
        // tested too.
        if (FAILED(document->load(source, &loaded)) || loaded != VARIANT_TRUE)
            return nullptr;
        // A document with a DTD is refused, whether or not the parser honoured the
        // property that prohibits one.
        VtComPtr<IXMLDOMDocumentType> doctype;
        // Without a DTD the call succeeds with S_FALSE and a null pointer, hence the second test.
        if (SUCCEEDED(document->get_doctype(doctype.Out())) && doctype)
            return nullptr;
        return document.Detach();
    } catch (const CNXHRFailedException&) {
        // Exceptions end here, so callers see each failure as NULL.
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

BOOL CNXXMLFilePersistence::NewDocument(IXMLDOMDocument* document, BSTR title) {
    // "<?xml version='1.0'?>\n<doc title='TITLE'>\n</doc>\n" with the title as XML 1.0
    // attribute text: &, < and ' as entity references.
    const UINT titleLength = SysStringLen(title);
    // The longest replacement, &apos;, has 6 characters, and the fixed text with its terminator
    // takes 45 of the 64. The title A&B gets room for 3 * 6 + 64 = 82 and uses 52. Longer markup
    // or a longer entity needs these numbers raised, as put checks no bounds.
    std::unique_ptr<WCHAR[]> text(new (std::nothrow) WCHAR[titleLength * 6 + 64]);
    if (!text)
        return FALSE;
    WCHAR* p = text.get();
    auto put = [&p](const wchar_t* s) {
        while (*s)
            *p++ = *s++;
    };
    put(L"<?xml version='1.0'?>\n<doc title='");
    for (UINT i = 0; i < titleLength; ++i) {
        // The attribute is delimited by single quotes, so a double quote can stay as it is.
        switch (title[i]) {
            case L'&':
                put(L"&amp;");
                break;
            case L'<':
                put(L"&lt;");
                break;
            case L'\'':
                put(L"&apos;");
                break;
            default:
                *p++ = title[i];
                break;
        }
    }
    put(L"'>\n</doc>\n");
    *p = 0;
    VtBstr xml;
    if (FAILED(xml.AssignWide(text.get())))
        return FALSE;
    VARIANT_BOOL loaded = VARIANT_FALSE;
    // A title holding a character that XML does not allow fails here, at the parse.
    return SUCCEEDED(document->loadXML(xml.Get(), &loaded)) && loaded == VARIANT_TRUE;
}

// Searches the whole tree in document order, not just the root's children. The caller releases the
// node.
IXMLDOMNode* CNXXMLFilePersistence::FindFirstElement(IXMLDOMDocument* document, BSTR tag) {
    VtComPtr<IXMLDOMNodeList> list;
    if (FAILED(document->getElementsByTagName(tag, list.Out())) || !list)
        return nullptr;
    long length = 0;
    if (FAILED(list->get_length(&length)) || length <= 0)
        return nullptr;
    IXMLDOMNode* first = nullptr;
    if (FAILED(list->get_item(0, &first)))
        return nullptr;
    return first;
}

// Adds the element under the root without looking for one of the same name; AppendValue searches
// first.
IXMLDOMNode* CNXXMLFilePersistence::CreateSectionElement(IXMLDOMDocument* document, BSTR name) {
    VtComPtr<IXMLDOMElement> root;
    if (FAILED(document->get_documentElement(root.Out())) || !root)
        return nullptr;
    VtComPtr<IXMLDOMNode> element;
    element.Attach(NewElement(document, name));
    if (!element)
        return nullptr;
    return AppendChild(root.Get(), element.Get());
}

IXMLDOMNode* CNXXMLFilePersistence::AppendValue(IXMLDOMDocument* document, BSTR section, BSTR key,
                                                BSTR text) {
    VtComPtr<IXMLDOMNode> parent;
    parent.Attach(FindFirstElement(document, section));
    // The first value written creates the section and later ones find it. A key written twice gets
    // two elements, as nothing is replaced.
    if (!parent)
        parent.Attach(CreateSectionElement(document, section));
    if (!parent)
        return nullptr;
    VtComPtr<IXMLDOMNode> element;
    element.Attach(NewElement(document, key));
    if (!element)
        return nullptr;
    VtComPtr<IXMLDOMNode> added;
    added.Attach(AppendChild(parent.Get(), element.Get()));
    if (!added)
        return nullptr;
    VtBstr empty;
    if (!text && FAILED(empty.AssignWide(L"")))
        return nullptr;
    if (FAILED(added->put_text(text ? text : empty.Get())))
        return nullptr;
    return added.Detach();
}

BSTR CNXXMLFilePersistence::ReadValue(IXMLDOMDocument* document, BSTR section, BSTR key) {
    VtComPtr<IXMLDOMNode> parent;
    parent.Attach(FindFirstElement(document, section));
    if (!parent)
        return EmptyText();
    VtComPtr<IXMLDOMNodeList> children;
    if (FAILED(parent->get_childNodes(children.Out())))
        return EmptyText();
    return FindChildText(children.Get(), key);
}

// NULL means that no child of this name has any text; the empty text stands for a failure on the
// way or a missing list.
BSTR CNXXMLFilePersistence::FindChildText(IXMLDOMNodeList* children, BSTR key) {
    std::string wanted;
    if (FAILED(CXmlValueIndex::NameKey(key, &wanted)))
        return EmptyText();
    if (!children || wanted.empty())
        return children ? nullptr : EmptyText();
    // The list keeps its position between calls, so a search has to start by rewinding it.
    if (FAILED(children->reset()))
        return EmptyText();
    std::string nameKey;
    for (;;) {
        // nextNode steps through the list in constant time; get_item(i) may walk to i.
        VtComPtr<IXMLDOMNode> child;
        const HRESULT hr = children->nextNode(child.Out());
        if (FAILED(hr))
            return EmptyText();
        // The end of the list is S_FALSE with a null node, which FAILED alone would miss.
        if (hr != S_OK || !child)
            return nullptr;
        VtBstr name;
        if (FAILED(child->get_nodeName(name.Out())) ||
            FAILED(CXmlValueIndex::NameKey(name.Get(), &nameKey)))
            return EmptyText();
        if (nameKey != wanted)
            continue;
        VtBstr text;
        if (FAILED(child->get_text(text.Out())))
            return EmptyText();
        // An empty match does not end the search: for key a, <a/><a>5</a> gives 5.
        if (!text.IsEmpty())
            return text.Detach();
    }
}

// Looks only at the first character that is not blank, so TRUE does not mean that the file parses;
// IsXmlFile finds that out by loading it.
BOOL CNXXMLFilePersistence::BeginsAsXml(BSTR path) {
    HGLOBAL block = nullptr;
    ULONG size = 0;
    if (FAILED(ReadSettingsFile(path, &block, &size)))
        return FALSE;
    const BYTE* bytes = static_cast<const BYTE*>(GlobalLock(block));
    bool xml = false;
    if (bytes != nullptr) {
        ULONG at = 0;
        ULONG step = 1;  // bytes a character
        ULONG high = 0;  // offset of a UTF-16 character's zero byte
        if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
            at = 3;
        } else if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
            at = 2;
            step = 2;
            high = 1;
        } else if (size >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
            at = 2;
            step = 2;
        }
        // at + step <= size leaves out an odd last byte of UTF-16. An empty or all-blank file runs
        // through and gives FALSE.
        for (; at + step <= size; at += step) {
            // Little-endian FF FE 3C 00 has high = 1, so c is bytes[2] and the zero is bytes[3].
            // Big-endian FE FF 00 3C has high = 0 and swaps the two.
            const BYTE c = step == 2 ? bytes[at + 1 - high] : bytes[at];
            // A character above 0xFF is neither a blank nor '<', though its low byte alone could
            // look like one.
            if (step == 2 && bytes[at + high] != 0)
                break;
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
                xml = c == '<';
                break;
            }
        }
    }
    GlobalUnlock(block);
    // No stream takes this block over, so it is freed here on every path.
    GlobalFree(block);
    return xml ? TRUE : FALSE;
}

BOOL CNXXMLFilePersistence::IsXmlFile(BSTR path) {
    VtComPtr<IXMLDOMDocument> document;
    document.Attach(LoadFile(path));
    return document ? TRUE : FALSE;
}
