/*
 * Hands a filter's save and load calls to m_persistence, with the object itself as the holder of
 * the settings. File operations first ask get_FilterName for a title, and registry operations ask
 * GetRegistryName for a key path; both are virtual, so a deriving class decides them by
 * overriding. The names become narrow text in the thread's ANSI code page before they go on. With
 * the get_FilterName defined here, SaveToFile and LoadFromFile end in E_NOTIMPL, so a filter with
 * file support must override it.
 */
#include "persist/cmn_imp.h"

#include "atl/bstr.h"
#include "atl/text.h"
#include "persist/xml_persistence.h"

namespace {

// The length is the BSTR's own, 0 for a NULL one, so the text is not measured by its NUL.
HRESULT ToNarrow(BSTR s, VtNarrowText* narrow) {
    return narrow->AssignWide(s, static_cast<int>(SysStringLen(s)), CP_THREAD_ACP);
}

// The file path and the title (or section: the filter's name) of a file operation as
// narrow text.
HRESULT FileAndTitle(CQDVXCmnImp* object, BSTR path, VtNarrowText* file,
                     VtNarrowText* narrowTitle) {
    VtBstr title;
    HRESULT hr = object->get_FilterName(title.Out());
    if (FAILED(hr))
        return hr;
    hr = ToNarrow(path, file);
    if (SUCCEEDED(hr))
        hr = ToNarrow(title.Get(), narrowTitle);
    return hr;
}

// The registry name's key path as narrow text.
HRESULT RegistrySubkey(CQDVXCmnImp* object, VtNarrowText* subkey) {
    VtBstr name;
    const HRESULT hr = object->GetRegistryName(name.Out());
    if (FAILED(hr))
        return hr;
    return ToNarrow(name.Get(), subkey);
}

}  // namespace

// A failure leaves m_bstrRegistryName NULL, so GetRegistryName then answers E_NOTIMPL as if no
// name had been given. *phr is written on failure alone; the caller sets it to a success code
// beforehand.
CQDVXCmnImp::CQDVXCmnImp(const char* registryName, HRESULT* phr) : m_bstrRegistryName(nullptr) {
    if (!registryName)
        return;
    VtBstr name;
    const HRESULT hr = name.AssignNarrow(registryName, CP_THREAD_ACP);
    if (FAILED(hr)) {
        if (phr)
            *phr = E_OUTOFMEMORY;
        return;
    }
    // The member now owns the string, and the destructor frees it.
    m_bstrRegistryName = name.Detach();
}

CQDVXCmnImp::~CQDVXCmnImp() {
    SysFreeString(m_bstrRegistryName);
}

HRESULT STDMETHODCALLTYPE CQDVXCmnImp::SaveToFile(BSTR path) {
    VtNarrowText file;
    VtNarrowText narrowTitle;
    const HRESULT hr = FileAndTitle(this, path, &file, &narrowTitle);
    if (FAILED(hr))
        return hr;
    return m_persistence.SaveToXmlFile(file.Get(), narrowTitle.Get(), this);
}

HRESULT STDMETHODCALLTYPE CQDVXCmnImp::LoadFromFile(BSTR path) {
    BOOL isXml = FALSE;
    {
        // Should the copy fail, isXml stays FALSE and the file is taken as INI.
        VtBstr copy;
        if (SUCCEEDED(copy.AssignWide(path, static_cast<int>(SysStringLen(path)))))
            // A file that begins as XML but was refused (too many attributes in a tag, a
            // DTD) is no INI file: read as one, every setting would come back empty.
            isXml = CNXXMLFilePersistence::IsXmlFile(copy.Get()) ||
                    CNXXMLFilePersistence::BeginsAsXml(copy.Get());
    }
    VtNarrowText file;
    VtNarrowText narrowTitle;
    const HRESULT hr = FileAndTitle(this, path, &file, &narrowTitle);
    if (FAILED(hr))
        return hr;
    if (isXml)
        return m_persistence.LoadFromXmlFile(file.Get(), narrowTitle.Get(), this);
    return m_persistence.LoadFromIniFile(file.Get(), narrowTitle.Get(), this);
}

HRESULT STDMETHODCALLTYPE CQDVXCmnImp::LoadFromRegistry() {
    VtNarrowText subkey;
    const HRESULT hr = RegistrySubkey(this, &subkey);
    if (FAILED(hr))
        return hr;
    return m_persistence.LoadFromRegistryKey(HKEY_CURRENT_USER, subkey.Get(), this);
}

HRESULT STDMETHODCALLTYPE CQDVXCmnImp::SaveToRegistry() {
    VtNarrowText subkey;
    const HRESULT hr = RegistrySubkey(this, &subkey);
    if (FAILED(hr))
        return hr;
    return m_persistence.SaveToRegistryKey(HKEY_CURRENT_USER, subkey.Get(), this);
}

HRESULT STDMETHODCALLTYPE CQDVXCmnImp::LoadFromMemory(const BYTE* block) {
    return m_persistence.LoadFromMemory(block, this);
}

HRESULT STDMETHODCALLTYPE CQDVXCmnImp::SaveToMemory(BYTE* block, long* size) {
    // The size comes from a full trial save, so a call with both arguments runs Serialize twice;
    // it is 0 when that save fails.
    if (size)
        *size = static_cast<long>(static_cast<ULONG>(m_persistence.GetSerializedSize(this)));
    if (!block)
        return size ? S_OK : E_INVALIDARG;
    // No capacity is passed on: block must hold the size that SaveToMemory reports, with the
    // settings unchanged since it was asked for.
    return m_persistence.SaveToMemory(block, this);
}

HRESULT STDMETHODCALLTYPE CQDVXCmnImp::GetRegistryName(BSTR* name) {
    // Tested before name, so an object without a registry name answers E_NOTIMPL even for a NULL
    // pointer.
    if (!m_bstrRegistryName)
        return E_NOTIMPL;
    if (!name)
        return E_POINTER;
    *name = SysAllocString(m_bstrRegistryName);
    // The caller owns the copy and frees it with SysFreeString.
    return *name ? S_OK : E_OUTOFMEMORY;
}

// A filter that has settings overrides this; until then a load gets this failure back through
// m_persistence.
HRESULT CQDVXCmnImp::Serialize(CNXArchive*) {
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CQDVXCmnImp::get_FilterName(BSTR*) {
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE CQDVXCmnImp::get_GraphState(long*) {
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE CQDVXCmnImp::get_InputWidth(long, long*) {
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE CQDVXCmnImp::get_InputHeight(long, long*) {
    return E_NOTIMPL;
}

#define VT_NOT_IMPLEMENTED_2(name)                                    \
    HRESULT STDMETHODCALLTYPE CQDVXCmnImp::name(LONG_PTR, LONG_PTR) { \
        return E_NOTIMPL;                                             \
    }
VT_NOT_IMPLEMENTED_2(Reserved25)
VT_NOT_IMPLEMENTED_2(Reserved26)
VT_NOT_IMPLEMENTED_2(Reserved27)
VT_NOT_IMPLEMENTED_2(Reserved28)
VT_NOT_IMPLEMENTED_2(Reserved29)
VT_NOT_IMPLEMENTED_2(Reserved30)
VT_NOT_IMPLEMENTED_2(Reserved31)
VT_NOT_IMPLEMENTED_2(Reserved32)
VT_NOT_IMPLEMENTED_2(Reserved33)
VT_NOT_IMPLEMENTED_2(Reserved34)
VT_NOT_IMPLEMENTED_2(Reserved35)
VT_NOT_IMPLEMENTED_2(Reserved36)
VT_NOT_IMPLEMENTED_2(Reserved37)
VT_NOT_IMPLEMENTED_2(Hook41)
VT_NOT_IMPLEMENTED_2(Hook42)
VT_NOT_IMPLEMENTED_2(Hook43)
VT_NOT_IMPLEMENTED_2(Hook44)
#undef VT_NOT_IMPLEMENTED_2

HRESULT STDMETHODCALLTYPE CQDVXCmnImp::Hook39(LONG_PTR) {
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE CQDVXCmnImp::Hook40(LONG_PTR) {
    return E_NOTIMPL;
}
