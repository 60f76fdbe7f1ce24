/*
 * Turns names into byte strings that are equal when the names count as equal, and uses those as
 * hash map keys. Build fills the map from the section's children; Find sends the requested name
 * through the same NameKey, so both must run under the same thread code page and user locale to
 * match.
 */
#include "persist/xml_value_index.h"

#include <cstring>
#include <memory>
#include <new>

#include "atl/bstr.h"
#include "atl/text.h"
#include "persist/xml_persistence.h"

namespace {

// The name lower-cased with the thread code page's ANSI rules.
HRESULT LowerCased(BSTR s, VtBstr* lower) {
    VtNarrowText narrow;
    HRESULT hr = narrow.AssignWide(s, static_cast<int>(SysStringLen(s)), CP_THREAD_ACP);
    if (FAILED(hr))
        return hr;
    std::unique_ptr<char[]> copy(new (std::nothrow) char[narrow.Length() + 1]);
    if (!copy)
        return E_OUTOFMEMORY;
    std::memcpy(copy.get(), narrow.Get(), static_cast<size_t>(narrow.Length()) + 1);
    CharLowerBuffA(copy.get(), static_cast<DWORD>(narrow.Length()));
    return lower->AssignNarrow(copy.get(), CP_THREAD_ACP);
}

}  // namespace

HRESULT CXmlValueIndex::NameKey(BSTR name, std::string* key) {
    key->clear();
    VtBstr lower;
    HRESULT hr = LowerCased(name, &lower);
    // An empty name returns S_OK with an empty key, which Build skips and Find answers with no
    // nodes.
    if (FAILED(hr) || lower.IsEmpty())
        return hr;
    const int n = static_cast<int>(lower.Length());
    // This call only measures. For a sort key the size counts bytes, although the buffer parameter
    // is typed as wide text.
    const int bytes = LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_SORTKEY, lower.Get(), n, nullptr, 0);
    if (bytes <= 0)
        return E_FAIL;
    try {
        key->resize(static_cast<size_t>(bytes));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    if (LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_SORTKEY, lower.Get(), n,
                     reinterpret_cast<LPWSTR>(&(*key)[0]), bytes) != bytes)
        return E_FAIL;
    return S_OK;
}

HRESULT CXmlValueIndex::Build(IXMLDOMDocument* document, BSTR section) {
    m_byName.clear();
    VtComPtr<IXMLDOMNode> parent;
    parent.Attach(CNXXMLFilePersistence::FindFirstElement(document, section));
    if (!parent)
        return S_OK;
    VtComPtr<IXMLDOMNode> child;
    HRESULT hr = parent->get_firstChild(child.Out());
    try {
        std::string key;
        while (hr == S_OK && child) {
            VtBstr name;
            hr = child->get_nodeName(name.Out());
            if (FAILED(hr))
                return hr;
            hr = NameKey(name.Get(), &key);
            if (FAILED(hr))
                return hr;
            // Repeated names share one entry: Rate followed by RATE gives two nodes in that order.
            if (!key.empty())
                m_byName[key].push_back(child);
            VtComPtr<IXMLDOMNode> next;
            hr = child->get_nextSibling(next.Out());
            child = next;
        }
    } catch (const std::bad_alloc&) {
        m_byName.clear();
        return E_OUTOFMEMORY;
    }
    // Behind the last child get_nextSibling answers S_FALSE, which ends the loop and counts as
    // success.
    return FAILED(hr) ? hr : S_OK;
}

// The vector handed out stays in the map, so the pointer is good only until the next Build or the
// index's destruction.
HRESULT CXmlValueIndex::Find(BSTR key, const Nodes** nodes) const {
    *nodes = nullptr;
    std::string nameKey;
    const HRESULT hr = NameKey(key, &nameKey);
    if (FAILED(hr) || nameKey.empty())
        return hr;
    const auto found = m_byName.find(nameKey);
    if (found != m_byName.end())
        *nodes = &found->second;
    return S_OK;
}
