// The values of an XML settings document, found by a walk over the section's children
// once when the document is opened, so that reading n keys takes time linear in the
// file instead of a walk per key.
//
// Names compare as they always have: both are lower-cased with the ANSI rules of the
// thread's code page and then equal under the user's default locale (VarBstrCmp with no
// flags); their sort keys in that locale decide it, since two texts compare equal
// exactly when their sort keys do.
#pragma once

#include <msxml2.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "atl/com_ptr.h"

class CXmlValueIndex {
public:
    typedef std::vector<VtComPtr<IXMLDOMNode>> Nodes;

    // Indexes the children of the first element named section (none: an empty index).
    // E_OUTOFMEMORY, or the failing DOM call's HRESULT.
    HRESULT Build(IXMLDOMDocument* document, BSTR section);
    // The children named key, in document order, in *nodes (NULL when there are none).
    HRESULT Find(BSTR key, const Nodes** nodes) const;

    // The comparison key of a name: its sort key after the lower-casing above; empty for
    // an empty name, which matches nothing.
    static HRESULT NameKey(BSTR name, std::string* key);

private:
    std::unordered_map<std::string, Nodes> m_byName;
};
