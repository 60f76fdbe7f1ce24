// The module's four exports (named undecorated by VTranscoderH265.def).
#include <objbase.h>

#include "baseclasses/dll_entry.h"
#include "baseclasses/setup_register.h"
#include "trace/trace.h"

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    return AMovieDllGetClassObject(rclsid, riid, ppv);
}

// Once nothing holds the module, it lets go of the process's shared trace writer too.
STDAPI DllCanUnloadNow() {
    HRESULT hr = AMovieDllCanUnloadNow();
    if (hr == S_OK)
        TraceDetachModule();
    return hr;
}

STDAPI DllRegisterServer() {
    return AMovieDllRegisterServer2(TRUE);
}

STDAPI DllUnregisterServer() {
    return AMovieDllRegisterServer2(FALSE);
}
