/*
 * Turns the build's DLL path into a wide one with backslashes, loads the DLL from it and looks up
 * its exports by name, so that tests call the server through function pointers which are valid
 * only while the LoadedServer lives.
 */
#include "server_dll.h"

namespace transcoder_test {

std::wstring ServerDllPath() {
    std::string narrow = VT_SERVER_DLL;
    std::wstring path(narrow.begin(), narrow.end());
    for (wchar_t& c : path) {
        if (c == L'/')
            c = L'\\';
    }
    return path;
}

LoadedServer::LoadedServer() {
    m_module = LoadLibraryW(ServerDllPath().c_str());
    // After a failed load the pointers stay null and ok() answers false.
    if (m_module == nullptr)
        return;
    auto find = [this](const char* name) {
        return reinterpret_cast<void*>(GetProcAddress(m_module, name));
    };
    GetClassObject = reinterpret_cast<decltype(GetClassObject)>(find("DllGetClassObject"));
    CanUnloadNow = reinterpret_cast<decltype(CanUnloadNow)>(find("DllCanUnloadNow"));
    RegisterServer = reinterpret_cast<decltype(RegisterServer)>(find("DllRegisterServer"));
    UnregisterServer = reinterpret_cast<decltype(UnregisterServer)>(find("DllUnregisterServer"));
}

LoadedServer::~LoadedServer() {
    if (m_module != nullptr)
        FreeLibrary(m_module);
}

}  // namespace transcoder_test
