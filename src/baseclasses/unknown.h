// CUnknown: the reference count and QueryInterface of a COM object that can be
// aggregated. Its INonDelegatingUnknown methods are the object's own; the IUnknown
// methods that DECLARE_IUNKNOWN puts into a class go to the owner: the outer object
// when aggregated, else the object's own non-delegating ones.
//
// Every live CUnknown is counted module-wide, so that DllCanUnloadNow can tell
// whether any object is still alive.
#pragma once

#include <windows.h>
#include <unknwn.h>

struct INonDelegatingUnknown {
    virtual HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) = 0;
    virtual ULONG STDMETHODCALLTYPE NonDelegatingAddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE NonDelegatingRelease() = 0;
};

class CUnknown : public INonDelegatingUnknown {
public:
    // `name` names the object for debugging only. `outer` is the controlling unknown
    // when aggregated, else nullptr.
    CUnknown(const TCHAR* name, IUnknown* outer);
    CUnknown(const CUnknown&) = delete;
    CUnknown& operator=(const CUnknown&) = delete;
    virtual ~CUnknown();

    // The IUnknown that QueryInterface, AddRef and Release go to.
    IUnknown* GetOwner() const { return m_pUnknown; }

    // Answers IID_IUnknown with the non-delegating unknown; everything else
    // E_NOINTERFACE. Subclasses answer their interfaces and then call this.
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE NonDelegatingAddRef() override;
    // Deletes the object when the count reaches 0.
    ULONG STDMETHODCALLTYPE NonDelegatingRelease() override;

    // CUnknown objects alive in this module.
    static LONG ObjectsActive();

protected:
    volatile LONG m_cRef;

private:
    IUnknown* const m_pUnknown;
};

// *ppv = unknown with a new reference: what NonDelegatingQueryInterface hands back.
HRESULT GetInterface(IUnknown* unknown, void** ppv);

// The delegating IUnknown methods of a class derived from CUnknown.
#define DECLARE_IUNKNOWN                                            \
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { \
        return GetOwner()->QueryInterface(riid, ppv);               \
    }                                                               \
    STDMETHODIMP_(ULONG) AddRef() override {                        \
        return GetOwner()->AddRef();                                \
    }                                                               \
    STDMETHODIMP_(ULONG) Release() override {                       \
        return GetOwner()->Release();                               \
    }
