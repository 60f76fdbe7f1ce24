/*
 * Drives the module's load, unload and class lookup from one table, g_Templates. Attach records
 * the module state before it runs the rows' init routines, so those routines can already read
 * g_hInst and g_osInfo. Class requests search the same table and wrap the matching row in a new
 * factory.
 */
#include "baseclasses/dll_entry.h"

#include <new>

#include "baseclasses/class_factory.h"

HINSTANCE g_hInst = nullptr;
OSVERSIONINFOA g_osInfo = {};

namespace {

void RunInitRoutines(BOOL loading) {
    for (int i = 0; i < g_cTemplates; ++i) {
        const CFactoryTemplate& row = g_Templates[i];
        if (row.m_lpfnInit != nullptr)
            row.m_lpfnInit(loading, row.m_ClsID);
    }
}

}  // namespace

BOOL WINAPI DllEntryPoint(HINSTANCE hInstance, ULONG ulReason, LPVOID /*pv*/) {
    switch (ulReason) {
        case DLL_PROCESS_ATTACH:
            DisableThreadLibraryCalls(hInstance);
            g_hInst = hInstance;
            // GetVersionExA needs the structure's size filled in beforehand; a size of 0
            // afterwards marks a version that could not be read.
            g_osInfo.dwOSVersionInfoSize = sizeof(g_osInfo);
            if (!GetVersionExA(&g_osInfo))
                g_osInfo.dwOSVersionInfoSize = 0;
            RunInitRoutines(TRUE);
            break;
        case DLL_PROCESS_DETACH:
            RunInitRoutines(FALSE);
            break;
        default:
            break;
    }
    return TRUE;
}

HRESULT AMovieDllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
    if (ppv == nullptr)
        return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != IID_IClassFactory)
        return E_NOINTERFACE;
    for (int i = 0; i < g_cTemplates; ++i) {
        if (!g_Templates[i].IsClassID(rclsid))
            continue;
        CClassFactory* factory = new (std::nothrow) CClassFactory(&g_Templates[i]);
        if (factory == nullptr)
            return E_OUTOFMEMORY;
        // This temporary reference holds the factory during the query. After the release only the
        // caller's reference remains, or none if the query failed, and the factory then goes away.
        factory->NonDelegatingAddRef();
        HRESULT hr = factory->NonDelegatingQueryInterface(riid, ppv);
        factory->NonDelegatingRelease();
        return hr;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT AMovieDllCanUnloadNow() {
    if (CClassFactory::IsLocked() || CUnknown::ObjectsActive() > 0)
        return S_FALSE;
    return S_OK;
}
