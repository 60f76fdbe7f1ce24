// A host that loads and unloads the server again and again, directly or through COM,
// keeps every handle and TLS slot it had: a module that lost one per cycle would leave
// the host without TLS slots after about a thousand cycles.
#include <gtest/gtest.h>

#include <objbase.h>

#include "multimedia/dshowflt/h265/transcoder/transcoder_clsids.h"
#include "process_resources.h"
#include "server_dll.h"

namespace {

using transcoder_test::ComScope;
using transcoder_test::CountProcessResources;
using transcoder_test::ProcessResources;
using transcoder_test::ServerDllPath;

// Resources are compared this often, so that a loss shows long before the slots run out.
constexpr int kCheckEvery = 100;

bool ServerIsLoaded() {
    return GetModuleHandleW(ServerDllPath().c_str()) != nullptr;
}

// Loads, for the rest of the process, every DLL that the server imports, as a host
// that uses COM and windows has them loaded already. Each cycle then loads and unloads
// the server alone, not the system DLLs with it.
bool KeepTheServersImportsLoaded() {
    HMODULE server = LoadLibraryW(ServerDllPath().c_str());
    if (!server)
        return false;
    const BYTE* base = reinterpret_cast<const BYTE*>(server);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    bool ok = imports.VirtualAddress != 0;
    for (const auto* d =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         ok && d->Name != 0; d++)
        ok = LoadLibraryA(reinterpret_cast<const char*>(base + d->Name)) != nullptr;
    FreeLibrary(server);
    return ok;
}

// Runs cycle n times after one cycle of warm-up (the platform's own first-use state),
// and fails at the first check that finds a handle or a slot missing.
template <typename Cycle>
void ExpectNothingLost(int n, Cycle cycle) {
    ASSERT_TRUE(KeepTheServersImportsLoaded());
    ASSERT_TRUE(cycle(0)) << "warm-up";
    const ProcessResources before = CountProcessResources();
    ASSERT_GT(before.handles, 0) << "no handle found open";
    for (int i = 1; i <= n; i++) {
        ASSERT_TRUE(cycle(i)) << "cycle " << i;
        if (i % kCheckEvery == 0 || i == n) {
            const ProcessResources now = CountProcessResources();
            ASSERT_EQ(before, now)
                << "after " << i << " cycles: " << now.Text() << ", before " << before.Text();
        }
    }
}

TEST(ServerLoadCycles, LoadLibraryAndFreeLibraryLoseNothing) {
    const std::wstring path = ServerDllPath();
    ASSERT_FALSE(ServerIsLoaded());
    ExpectNothingLost(3000, [&path](int i) {
        HMODULE module = LoadLibraryW(path.c_str());
        if (!module) {
            ADD_FAILURE() << "LoadLibrary failed in cycle " << i << ", error " << GetLastError();
            return false;
        }
        FreeLibrary(module);
        return !ServerIsLoaded();
    });
}

TEST(ServerLoadCycles, CreateReleaseAndFreeUnusedLibrariesLoseNothing) {
    ComScope com;
    ASSERT_EQ(S_OK, com.hr);
    ASSERT_FALSE(ServerIsLoaded());
    ExpectNothingLost(1500, [](int i) {
        IUnknown* filter = nullptr;
        HRESULT hr = CoCreateInstance(CLSID_H265Transcoder, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IUnknown, reinterpret_cast<void**>(&filter));
        if (FAILED(hr) || !filter) {
            ADD_FAILURE() << "CoCreateInstance failed in cycle " << i << ": 0x" << std::hex << hr;
            return false;
        }
        filter->Release();
        // No delay: a server whose DllCanUnloadNow answers S_OK goes at once.
        CoFreeUnusedLibrariesEx(0, 0);
        if (ServerIsLoaded()) {
            ADD_FAILURE() << "COM kept the server loaded in cycle " << i;
            return false;
        }
        return true;
    });
}

}  // namespace
