// CFilterDispatchImpl: IDispatch for an automation interface I through the type
// information of iid, loaded from the module's own type library on first use and cached.
#pragma once

#include <windows.h>
#include <oleauto.h>

// The module (EXE or DLL) that holds this code.
HMODULE ModuleOfThisCode();
// The type information of iid from the type library in the module's file.
HRESULT LoadModuleTypeInfo(REFIID iid, ITypeInfo** info);

template <class I, const IID* piid>
class CFilterDispatchImpl : public I {
public:
    CFilterDispatchImpl() = default;
    // Two copies would both release the same m_pTypeInfo.
    CFilterDispatchImpl(const CFilterDispatchImpl&) = delete;
    CFilterDispatchImpl& operator=(const CFilterDispatchImpl&) = delete;
    virtual ~CFilterDispatchImpl() {
        if (m_pTypeInfo)
            m_pTypeInfo->Release();
    }

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (!count)
            return E_POINTER;
        *count = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** out) override {
        return LoadTypeInfo(index, lcid, out);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID lcid,
                                            DISPID* dispids) override {
        ITypeInfo* info = nullptr;
        const HRESULT hr = LoadTypeInfo(0, lcid, &info);
        if (FAILED(hr))
            return hr;
        const HRESULT result = info->GetIDsOfNames(names, count, dispids);
        info->Release();
        return result;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID dispid, REFIID iid, LCID lcid, WORD flags,
                                     DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepinfo,
                                     UINT* argerr) override {
        // IDispatch reserves this parameter, which must be IID_NULL.
        if (iid != IID_NULL)
            return DISP_E_UNKNOWNINTERFACE;
        ITypeInfo* info = nullptr;
        const HRESULT hr = LoadTypeInfo(0, lcid, &info);
        if (FAILED(hr))
            return hr;
        const HRESULT answer =
            info->Invoke(static_cast<I*>(this), dispid, flags, params, result, excepinfo, argerr);
        info->Release();
        return answer;
    }

    // Answers the cached type information with a reference added for the caller, who must release
    // it, as GetIDsOfNames and Invoke do after use. The locale is ignored, so every LCID gets the
    // same object.
    HRESULT LoadTypeInfo(UINT index, LCID, ITypeInfo** out) {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        // GetTypeInfoCount reports one description, so 0 is the only valid index.
        if (index != 0)
            return TYPE_E_ELEMENTNOTFOUND;
        // The member keeps the reference from the load until the destructor. A failed load is
        // returned to the caller, and a later call that finds the member still NULL tries again.
        if (!m_pTypeInfo) {
            const HRESULT hr = LoadModuleTypeInfo(*piid, &m_pTypeInfo);
            if (FAILED(hr))
                return hr;
        }
        m_pTypeInfo->AddRef();
        *out = m_pTypeInfo;
        return S_OK;
    }

protected:
    ITypeInfo* m_pTypeInfo = nullptr;
};
