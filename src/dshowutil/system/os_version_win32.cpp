#include "dshowutil/system/os_version.h"

#include "buffers/last_error.h"

namespace {

constexpr char kCurrentVersionKey[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
constexpr char kInstallationType[] = "InstallationType";
constexpr DWORD kValueBytes = 260;

}  // namespace

int GetOsVersionCode() {
    OSVERSIONINFOEXA info = {};
    info.dwOSVersionInfoSize = sizeof(info);
    if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info))) {
        return OS_VERSION_OTHER;
    }
    return OsVersionCodeOf(info.dwMajorVersion, info.dwMinorVersion, info.wProductType);
}

HRESULT IsServerInstallation(BOOL* result) {
    if (result == nullptr) {
        return E_POINTER;
    }
    *result = FALSE;
    HKEY key;
    LONG e = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kCurrentVersionKey, 0, KEY_READ, &key);
    if (e != ERROR_SUCCESS) {
        return HResultFromWin32Error((DWORD)e);
    }
    char text[kValueBytes] = {};
    DWORD type = 0;
    DWORD bytes = kValueBytes - 1;  // the last byte stays the NUL
    e = RegQueryValueExA(key, kInstallationType, nullptr, &type, reinterpret_cast<BYTE*>(text),
                         &bytes);
    RegCloseKey(key);
    if (e != ERROR_SUCCESS) {
        return HResultFromWin32Error((DWORD)e);
    }
    if ((type == REG_SZ || type == REG_EXPAND_SZ) && lstrcmpiA(text, "server") == 0) {
        *result = TRUE;
    }
    return S_OK;
}
