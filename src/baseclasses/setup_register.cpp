/*
 * Writes and removes the registry entries of the module's COM classes, and the filter mapper
 * records of those table rows that have one. Registering walks g_Templates to create the class
 * keys and then adds the filter records; unregistering goes the other way round. The small helpers
 * turn Win32 error codes into HRESULTs, so every step is judged in the same way. Nothing is rolled
 * back on failure: entries made before it stay in place.
 */
#include "baseclasses/setup_register.h"

#include <objbase.h>
#include <strmif.h>
#include <uuids.h>

#include "atl/handles.h"
#include "baseclasses/class_factory.h"
#include "baseclasses/com_ptr.h"
#include "baseclasses/dll_entry.h"

namespace {

// "CLSID\{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" and its NUL.
constexpr int kGuidChars = 39;
// 6 characters for the "CLSID\" prefix plus 39 makes 45; the NUL is already counted in kGuidChars.
constexpr int kClsidKeyChars = 6 + kGuidChars;
// REGFILTER2's layout with cPins and rgPins.
constexpr DWORD kRegFilterVersion = 1;

HRESULT FromWin32(LONG error) {
    return error == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(error);
}

HRESULT ClsidKeyName(REFCLSID clsid, WCHAR (&name)[kClsidKeyChars]) {
    lstrcpyW(name, L"CLSID\\");
    // Writes over the NUL that lstrcpyW left at index 6. A result of 0 means that the buffer was
    // too small.
    if (StringFromGUID2(clsid, name + 6, kGuidChars) == 0)
        return E_UNEXPECTED;
    return S_OK;
}

HRESULT SetString(HKEY key, const WCHAR* valueName, const WCHAR* text) {
    // REG_SZ data is measured in bytes with its NUL: "Both" takes (4 + 1) * 2 = 10.
    DWORD bytes = static_cast<DWORD>((lstrlenW(text) + 1) * sizeof(WCHAR));
    return FromWin32(
        RegSetValueExW(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes));
}

HRESULT CreateKey(HKEY parent, const WCHAR* name, VtRegKey* key) {
    // Opens the key if it already exists, so registering again overwrites the values in place.
    return FromWin32(RegCreateKeyExW(parent, name, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                                     nullptr, key->Out(), nullptr));
}

// The full path of this module's file; a path that does not fit is a failure.
HRESULT ModuleFileName(WCHAR (&path)[MAX_PATH]) {
    DWORD length = GetModuleFileNameW(g_hInst, path, MAX_PATH);
    if (length == 0)
        return HRESULT_FROM_WIN32(GetLastError());
    // A truncated path is reported by a length equal to the buffer size, not by 0; without this
    // test a cut-off path would be registered.
    if (length >= MAX_PATH)
        return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
    return S_OK;
}

HRESULT RegisterFilterRecord(IFilterMapper2* mapper, const AMOVIESETUP_FILTER& filter) {
    REGFILTER2 rf2 = {};
    rf2.dwVersion = kRegFilterVersion;
    rf2.dwMerit = filter.dwMerit;
    rf2.cPins = filter.nPins;
    rf2.rgPins = filter.lpPin;
    // The category and the null instance name have to match those in UnregisterFilterRecord, or
    // the record would not be found again.
    return mapper->RegisterFilter(*filter.clsID, filter.strName, nullptr,
                                  &CLSID_LegacyAmFilterCategory, nullptr, &rf2);
}

HRESULT UnregisterFilterRecord(IFilterMapper2* mapper, const AMOVIESETUP_FILTER& filter) {
    HRESULT hr = mapper->UnregisterFilter(&CLSID_LegacyAmFilterCategory, nullptr, *filter.clsID);
    // Already gone: nothing to remove.
    if (hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND))
        return S_OK;
    return hr;
}

// Every filter record of the table, through the system's filter mapper.
HRESULT SetFilterRecords(BOOL bRegister) {
    // COM already up on this thread in the other model serves as it is.
    HRESULT hrCom = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // After RPC_E_CHANGED_MODE the work goes on, but hrCom keeps the failure, so that
    // CoUninitialize is not called for an initialization that did not happen here.
    if (FAILED(hrCom) && hrCom != RPC_E_CHANGED_MODE)
        return hrCom;
    HRESULT result = S_OK;
    {
        // The inner block releases the mapper before COM may be shut down below.
        VtComPtr<IFilterMapper2> mapper;
        result = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IFilterMapper2, mapper.OutVoid());
        // Testing result in the condition also skips the loop when the mapper could not be
        // created.
        for (int i = 0; SUCCEEDED(result) && i < g_cTemplates; ++i) {
            const AMOVIESETUP_FILTER* filter = g_Templates[i].m_pAMovieSetup_Filter;
            if (filter == nullptr)
                continue;
            result = bRegister ? RegisterFilterRecord(mapper.Get(), *filter)
                               : UnregisterFilterRecord(mapper.Get(), *filter);
        }
    }
    CoFreeUnusedLibraries();
    // S_FALSE, for COM already initialized in the same model, counts as success here and needs its
    // balancing call as well.
    if (SUCCEEDED(hrCom))
        CoUninitialize();
    return result;
}

}  // namespace

HRESULT AMovieSetupRegisterServer(REFCLSID clsServer, const WCHAR* description,
                                  const WCHAR* fileName, const WCHAR* threadingModel,
                                  const WCHAR* serverType) {
    WCHAR keyName[kClsidKeyChars];
    HRESULT hr = ClsidKeyName(clsServer, keyName);
    if (FAILED(hr))
        return hr;
    VtRegKey classKey;
    // The class key comes first because the server key is created beneath it. After a failure the
    // part already written stays, and AMovieSetupUnregisterServer can remove it.
    if (FAILED(hr = CreateKey(HKEY_CLASSES_ROOT, keyName, &classKey)) ||
        FAILED(hr = SetString(classKey.Get(), nullptr, description))) {
        return hr;
    }
    VtRegKey serverKey;
    if (FAILED(hr = CreateKey(classKey.Get(), serverType, &serverKey)) ||
        FAILED(hr = SetString(serverKey.Get(), nullptr, fileName)) ||
        FAILED(hr = SetString(serverKey.Get(), L"ThreadingModel", threadingModel))) {
        return hr;
    }
    return S_OK;
}

HRESULT AMovieSetupUnregisterServer(REFCLSID clsServer) {
    WCHAR keyName[kClsidKeyChars];
    HRESULT hr = ClsidKeyName(clsServer, keyName);
    if (FAILED(hr))
        return hr;
    // Removes the server subkey along with the class key; a plain key deletion refuses a key that
    // has subkeys.
    LONG error = RegDeleteTreeW(HKEY_CLASSES_ROOT, keyName);
    if (error == ERROR_FILE_NOT_FOUND)
        return S_OK;
    return FromWin32(error);
}

HRESULT AMovieDllRegisterServer2(BOOL bRegister) {
    WCHAR fileName[MAX_PATH];
    // Fetched for both directions, so a failure here also ends an unregistration before anything
    // is removed.
    HRESULT hr = ModuleFileName(fileName);
    if (FAILED(hr))
        return hr;
    if (bRegister) {
        for (int i = 0; i < g_cTemplates; ++i) {
            hr =
                AMovieSetupRegisterServer(*g_Templates[i].m_ClsID, g_Templates[i].m_Name, fileName);
            // Stops at the first failing row; the filter records are then not attempted.
            if (FAILED(hr))
                return hr;
        }
        return SetFilterRecords(TRUE);
    }
    HRESULT first = SetFilterRecords(FALSE);
    for (int i = 0; i < g_cTemplates; ++i) {
        hr = AMovieSetupUnregisterServer(*g_Templates[i].m_ClsID);
        // Keeps the earliest failure while the loop still tries the remaining classes.
        if (SUCCEEDED(first))
            first = hr;
    }
    return first;
}
