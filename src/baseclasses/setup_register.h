// Registration of a module's COM classes and of its filters' records.
#pragma once

#include <windows.h>

// HKEY_CLASSES_ROOT\CLSID\{clsid}: the description as its default value, and a
// `serverType` subkey naming `fileName` with the threading model.
HRESULT AMovieSetupRegisterServer(REFCLSID clsServer, const WCHAR* description,
                                  const WCHAR* fileName, const WCHAR* threadingModel = L"Both",
                                  const WCHAR* serverType = L"InprocServer32");
// Removes HKEY_CLASSES_ROOT\CLSID\{clsid} with everything below it; S_OK when it is
// not there.
HRESULT AMovieSetupUnregisterServer(REFCLSID clsServer);

// Registers (TRUE) or unregisters (FALSE) every row of g_Templates: its COM class as
// an in-process server of this module (g_hInst) with the threading model "Both", and
// for a row with a filter record that filter in the legacy DirectShow filter category
// through IFilterMapper2. Unregistering removes the filter records first, then the
// classes, and goes on past a failure; the first failure is answered.
HRESULT AMovieDllRegisterServer2(BOOL bRegister);
