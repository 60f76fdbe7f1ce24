/*
 * Finds the module that contains this code and reads an interface's type information from the type
 * library in that module's file, so that a DLL uses its own library and not the host EXE's.
 */
#include "persist/filter_dispatch.h"

#include "atl/text.h"

HMODULE ModuleOfThisCode() {
    HMODULE module = nullptr;
    // The module's reference count stays unchanged, so the handle must not be given to
    // FreeLibrary.
    GetModuleHandleExA(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCSTR>(&ModuleOfThisCode), &module);
    return module;
}

HRESULT LoadModuleTypeInfo(REFIID iid, ITypeInfo** info) {
    *info = nullptr;
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(ModuleOfThisCode(), path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return HRESULT_FROM_WIN32(GetLastError() ? GetLastError() : ERROR_INSUFFICIENT_BUFFER);
    VtWideText widePath;
    HRESULT hr = widePath.AssignNarrow(path, CP_ACP);
    if (FAILED(hr))
        return hr;
    ITypeLib* library = nullptr;
    hr = LoadTypeLib(widePath.Get(), &library);
    if (FAILED(hr))
        return hr;
    hr = library->GetTypeInfoOfGuid(iid, info);
    library->Release();
    return hr;
}
