/*
 * Turns one template row into a COM object: CreateInstance calls the row's creation function, then
 * asks the result for the wanted interface. LockServer works on a single module-wide count, shared
 * by all factories, which IsLocked reads.
 */
#include "baseclasses/class_factory.h"

namespace {

volatile LONG g_cLocked = 0;

}  // namespace

CClassFactory::CClassFactory(const CFactoryTemplate* pTemplate)
    : CUnknown(TEXT("Class factory"), nullptr), m_pTemplate(pTemplate) {}

STDMETHODIMP CClassFactory::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr)
        return E_POINTER;
    if (riid == IID_IClassFactory)
        return GetInterface(static_cast<IClassFactory*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CClassFactory::CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv) {
    if (ppv == nullptr)
        return E_POINTER;
    *ppv = nullptr;
    // An aggregated object is reached only through its inner IUnknown (COM's rule).
    if (pUnkOuter != nullptr && riid != IID_IUnknown)
        return CLASS_E_NOAGGREGATION;

    HRESULT hr = S_OK;
    CUnknown* object = m_pTemplate->CreateInstance(pUnkOuter, &hr);
    if (object == nullptr)
        return FAILED(hr) ? hr : E_OUTOFMEMORY;
    if (FAILED(hr)) {
        delete object;
        return hr;
    }
    // The extra reference keeps the object alive through a failing QueryInterface,
    // whose release then deletes it.
    object->NonDelegatingAddRef();
    // The non-delegating call matters for aggregation: asked for IID_IUnknown, it yields the
    // object's inner IUnknown, whereas the delegating one would go to the outer object.
    hr = object->NonDelegatingQueryInterface(riid, ppv);
    object->NonDelegatingRelease();
    return hr;
}

STDMETHODIMP CClassFactory::LockServer(BOOL fLock) {
    if (fLock)
        InterlockedIncrement(&g_cLocked);
    else
        InterlockedDecrement(&g_cLocked);
    return S_OK;
}

BOOL CClassFactory::IsLocked() {
    // Exchanging 0 for 0 never changes the count; it serves as an atomic read.
    return InterlockedCompareExchange(&g_cLocked, 0, 0) > 0;
}
