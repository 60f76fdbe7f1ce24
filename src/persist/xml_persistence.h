// CNXXMLFilePersistence: settings in an XML file, through the MSXML DOM:
//   <doc title="...">
//     <PARAMETERS><key>text</key>...</PARAMETERS>
//   </doc>
// one element per Write in write order, typed values as their text form, texts as
// they are, binary blocks in Base64 with a line feed every 72 characters. Reads look
// keys up, regardless of case, among the children of the first PARAMETERS element; of
// several elements of one name, the first with text holds the value. Texts read back
// with their blanks; a text holding a character that XML 1.0 cannot carry (most
// control characters, U+FFFE, U+FFFF, a lone surrogate) is refused with E_INVALIDARG,
// and a key that is no XML Name with E_FAIL.
//
// The file is read at the first Read, and its values indexed in one walk. It is read
// from its path (which MSXML, given a path, would take as a URL) and handed to MSXML as
// a stream; a file larger than 16 MiB, or one that fails the prescan (a tag of more
// than 64 attributes, a DTD), is refused before it is parsed. A back end used for
// writing builds a new document; Commit saves it, through a temporary file in the same
// folder moved over the target, so that a failed save leaves the old file whole.
// Documents are parsed synchronously, never validated, with DTDs refused and nothing
// external fetched.
#pragma once

#include <msxml2.h>

#include "atl/com_ptr.h"
#include "atl/text.h"
#include "persist/persistence.h"
#include "persist/xml_value_index.h"

class CNXXMLFilePersistence : public CRefCountImpl<INXPersistence> {
public:
    CNXXMLFilePersistence() = default;
    ~CNXXMLFilePersistence() override;
    // Copies the file path and the title (NULL: none).
    HRESULT Init(const char* file, const char* title);

    HRESULT Read(void* data, int size, const char* key, int kind, VARTYPE vt) override;
    HRESULT Write(const void* data, int size, const char* key, int kind, VARTYPE vt) override;

    // Opens at first use: 1 reads the file, 2 makes a new document. A second call with
    // another mode, and any call after a failed open, answers E_FAIL.
    HRESULT Open(int mode);
    // Saves the document that the writes built: folders first, then a temporary file
    // moved over the target. S_FALSE when nothing was opened for writing.
    HRESULT Commit();

    // TRUE when the file at path loads as an XML document.
    static BOOL IsXmlFile(BSTR path);
    // TRUE when the file at path begins as XML does ('<' after a byte-order mark and
    // blanks), which no INI file does: one that does not load is a refused XML file.
    static BOOL BeginsAsXml(BSTR path);

    // DOM operations. CreateDocument throws CNXHRFailedException when the DOM cannot be
    // created; the others catch every failure and answer none (NULL) or an empty text.
    static IXMLDOMDocument* CreateDocument();
    static IXMLDOMDocument* LoadFile(BSTR path);
    static BOOL NewDocument(IXMLDOMDocument* document, BSTR title);
    static IXMLDOMNode* FindFirstElement(IXMLDOMDocument* document, BSTR tag);
    static IXMLDOMNode* CreateSectionElement(IXMLDOMDocument* document, BSTR name);
    static IXMLDOMNode* AppendValue(IXMLDOMDocument* document, BSTR section, BSTR key, BSTR text);
    // The key's text: NULL when no child matches, an empty text when there is no
    // section or a DOM call failed.
    static BSTR ReadValue(IXMLDOMDocument* document, BSTR section, BSTR key);
    static BSTR FindChildText(IXMLDOMNodeList* children, BSTR key);

private:
    enum { kNotOpened = 0, kOpenedForReading = 1, kOpenedForWriting = 2 };

    HRESULT ReadBinary(BSTR text, bool present, void* data, int size);
    HRESULT MakeBinaryText(const void* data, int size, VtWideText* text);

    VtNarrowText m_file;
    VtNarrowText m_title;
    VtComPtr<IXMLDOMDocument> m_document;
    CXmlValueIndex m_values;
    int m_nOpenMode = kNotOpened;
};

// The section element's name, "PARAMETERS", made when the module loads.
BSTR ParametersElementName();
