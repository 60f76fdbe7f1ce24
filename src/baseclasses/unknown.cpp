/*
 * Implements reference counting, identity and the module-wide object count for COM objects. Both
 * the count and the IID_IUnknown answer belong to the object itself, even when an outer object
 * owns its public IUnknown.
 */
#include "baseclasses/unknown.h"

namespace {

volatile LONG g_objectsActive = 0;

}  // namespace

// The count starts at 0, so the creator must take the first reference. The cast works because
// INonDelegatingUnknown declares its three methods in IUnknown's order, which gives both the same
// vtable layout.
CUnknown::CUnknown(const TCHAR* /*name*/, IUnknown* outer)
    : m_cRef(0),
      m_pUnknown(outer ? outer
                       : reinterpret_cast<IUnknown*>(static_cast<INonDelegatingUnknown*>(this))) {
    InterlockedIncrement(&g_objectsActive);
}

CUnknown::~CUnknown() {
    InterlockedDecrement(&g_objectsActive);
}

HRESULT STDMETHODCALLTYPE CUnknown::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    if (riid == IID_IUnknown) {
        return GetInterface(reinterpret_cast<IUnknown*>(static_cast<INonDelegatingUnknown*>(this)),
                            ppv);
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CUnknown::NonDelegatingAddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&m_cRef));
}

ULONG STDMETHODCALLTYPE CUnknown::NonDelegatingRelease() {
    LONG count = InterlockedDecrement(&m_cRef);
    if (count == 0) {
        // A destructor that takes and drops a reference of its own must not
        // delete the object a second time.
        m_cRef = 1;
        // From 1, such a pair counts 2 and then 1, so it does not get here again.
        delete this;
        return 0;
    }
    return static_cast<ULONG>(count);
}

LONG CUnknown::ObjectsActive() {
    // Swapping 0 for 0 changes nothing; it serves as an atomic read.
    return InterlockedCompareExchange(&g_objectsActive, 0, 0);
}

HRESULT GetInterface(IUnknown* unknown, void** ppv) {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    *ppv = unknown;
    unknown->AddRef();
    return S_OK;
}
