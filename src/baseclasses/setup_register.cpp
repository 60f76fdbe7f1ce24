#include "baseclasses/setup_register.h"

#include <objbase.h>

#include "atl/handles.h"
#include "baseclasses/class_factory.h"
#include "baseclasses/dll_entry.h"
#include "baseclasses/filter_record_setup.h"

namespace {

// "CLSID\{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" and its NUL.
constexpr int kGuidChars = 39;
constexpr int kClsidKeyChars = 6 + kGuidChars;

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

// Every filter record of the table, through the system's filter mapper.
HRESULT SetFilterRecords(BOOL bRegister) {
    CFilterMapperSession session;
    HRESULT result = session.Result();
    for (int i = 0; SUCCEEDED(result) && i < g_cTemplates; ++i) {
        const AMOVIESETUP_FILTER* filter = g_Templates[i].m_pAMovieSetup_Filter;
        if (filter != nullptr)
            result = session.Set(*filter, bRegister);
    }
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
