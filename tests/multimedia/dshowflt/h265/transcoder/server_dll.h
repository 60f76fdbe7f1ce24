// The built COM server as the tests reach it from outside: its file, and the DLL
// loaded with its four exports.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <string>

namespace transcoder_test {

// The DLL's full path, with backslashes, as regsvr32 and the registry spell it.
std::wstring ServerDllPath();

// COM on this thread, multithreaded, for the life of the object.
struct ComScope {
    HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ~ComScope() {
        if (SUCCEEDED(hr))
            CoUninitialize();
    }
};

// The DLL loaded into this process for as long as the object lives.
class LoadedServer {
public:
    LoadedServer();
    ~LoadedServer();
    LoadedServer(const LoadedServer&) = delete;
    LoadedServer& operator=(const LoadedServer&) = delete;

    bool ok() const { return m_module != nullptr && GetClassObject && CanUnloadNow; }

    HMODULE m_module = nullptr;
    HRESULT(STDAPICALLTYPE* GetClassObject)(REFCLSID, REFIID, void**) = nullptr;
    HRESULT(STDAPICALLTYPE* CanUnloadNow)() = nullptr;
    HRESULT(STDAPICALLTYPE* RegisterServer)() = nullptr;
    HRESULT(STDAPICALLTYPE* UnregisterServer)() = nullptr;
};

}  // namespace transcoder_test
