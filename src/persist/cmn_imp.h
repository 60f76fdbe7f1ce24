// CQDVXCmnImp: the base through which a filter of the library offers IQVKCommon. It
// supplies IDispatch, the save and load methods (which hand the object itself, as an
// INXSerializable, to the embedded persistence front end), the registry name, and
// E_NOTIMPL for what a concrete filter answers itself. IUnknown and the pin getters are
// the deriving class's.
#pragma once

#include "persist/filter_dispatch.h"
#include "persist/persistence.h"
#include "persist/persistence_impl.h"
#include "persist/qvk_common.h"

class CQDVXCmnImp : public CFilterDispatchImpl<IQVKCommon, &IID_IQVKCommon>,
                    public INXSerializable {
public:
    // registryName: narrow text in CP_THREAD_ACP, or NULL for none. *phr receives
    // E_OUTOFMEMORY when the name cannot be kept (phr may be NULL).
    explicit CQDVXCmnImp(const char* registryName, HRESULT* phr = nullptr);
    ~CQDVXCmnImp() override;

    HRESULT STDMETHODCALLTYPE get_FilterName(BSTR* name) override;
    // An XML file titled with get_FilterName's text.
    HRESULT STDMETHODCALLTYPE SaveToFile(BSTR path) override;
    // An XML file when the file loads as XML, else the INI section named after
    // get_FilterName's text.
    HRESULT STDMETHODCALLTYPE LoadFromFile(BSTR path) override;
    // The values of the key named by GetRegistryName under HKEY_CURRENT_USER.
    HRESULT STDMETHODCALLTYPE LoadFromRegistry() override;
    HRESULT STDMETHODCALLTYPE SaveToRegistry() override;
    HRESULT STDMETHODCALLTYPE LoadFromMemory(const BYTE* block) override;
    // size (when given) receives the serialised size; block NULL only asks for it
    // (E_INVALIDARG when size is NULL too).
    HRESULT STDMETHODCALLTYPE SaveToMemory(BYTE* block, long* size) override;
    HRESULT STDMETHODCALLTYPE get_GraphState(long* state) override;
    HRESULT STDMETHODCALLTYPE get_InputWidth(long index, long* width) override;
    HRESULT STDMETHODCALLTYPE get_InputHeight(long index, long* height) override;
    HRESULT STDMETHODCALLTYPE Reserved25(LONG_PTR, LONG_PTR) override;
    HRESULT STDMETHODCALLTYPE Reserved26(LONG_PTR, LONG_PTR) override;
    HRESULT STDMETHODCALLTYPE Reserved27(LONG_PTR, LONG_PTR) override;
    HRESULT STDMETHODCALLTYPE Reserved28(LONG_PTR, LONG_PTR) override;
    HRESULT STDMETHODCALLTYPE Reserved29(LONG_PTR, LONG_PTR) override;
    HRESULT STDMETHODCALLTYPE Reserved30(LONG_PTR, LONG_PTR) override;
    HRESULT STDMETHODCALLTYPE Reserved31(LONG_PTR, LONG_PTR) override;
    HRESULT STDMETHODCALLTYPE Reserved32(LONG_PTR, LONG_PTR) override;
    HRESULT STDMETHODCALLTYPE Reserved33(LONG_PTR, LONG_PTR) override;
    HRESULT STDMETHODCALLTYPE Reserved34(LONG_PTR, LONG_PTR) override;
    HRESULT STDMETHODCALLTYPE Reserved35(LONG_PTR, LONG_PTR) override;
    HRESULT STDMETHODCALLTYPE Reserved36(LONG_PTR, LONG_PTR) override;
    HRESULT STDMETHODCALLTYPE Reserved37(LONG_PTR, LONG_PTR) override;

    virtual HRESULT STDMETHODCALLTYPE Hook39(LONG_PTR);
    virtual HRESULT STDMETHODCALLTYPE Hook40(LONG_PTR);
    virtual HRESULT STDMETHODCALLTYPE Hook41(LONG_PTR, LONG_PTR);
    virtual HRESULT STDMETHODCALLTYPE Hook42(LONG_PTR, LONG_PTR);
    virtual HRESULT STDMETHODCALLTYPE Hook43(LONG_PTR, LONG_PTR);
    virtual HRESULT STDMETHODCALLTYPE Hook44(LONG_PTR, LONG_PTR);
    // A copy of the registry name; E_NOTIMPL when the object has none.
    virtual HRESULT STDMETHODCALLTYPE GetRegistryName(BSTR* name);

    // No settings of its own.
    HRESULT Serialize(CNXArchive* archive) override;

protected:
    CNXPersistenceImpl m_persistence;
    BSTR m_bstrRegistryName;
};
