// The module entry routines over the module's factory table (g_Templates, see
// class_factory.h). The module's own DllMain and exports hand over to these.
#pragma once

#include <windows.h>

// This module's instance handle, recorded on process attach.
extern HINSTANCE g_hInst;
// The operating system's version, recorded on process attach.
extern OSVERSIONINFOA g_osInfo;

// On process attach: no more thread attach and detach calls, the instance handle and
// the system version recorded, every row's init routine run with TRUE; on process
// detach the init routines run with FALSE. Answers TRUE.
BOOL WINAPI DllEntryPoint(HINSTANCE hInstance, ULONG ulReason, LPVOID pv);

// DllGetClassObject over g_Templates: E_POINTER for a null ppv; E_NOINTERFACE for any
// interface but IUnknown and IClassFactory; CLASS_E_CLASSNOTAVAILABLE for a CLSID
// outside the table; E_OUTOFMEMORY when no factory can be made.
HRESULT AMovieDllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv);
// DllCanUnloadNow: S_FALSE while a factory is locked or any object of the module
// lives (class factories included), else S_OK.
HRESULT AMovieDllCanUnloadNow();
