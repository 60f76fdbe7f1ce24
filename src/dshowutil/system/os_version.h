// The Windows version and installation type.
#pragma once

#include "platform/vt_platform.h"

// Codes of GetOsVersionCode; 2 and 3 are not used.
enum : int {
    OS_VERSION_OTHER = 0,
    OS_VERSION_XP = 1,
    OS_VERSION_7 = 4,
    OS_VERSION_8 = 5,
    OS_VERSION_8_1 = 6,
    OS_VERSION_10 = 7,
};

// The code of a reported version: 10.x, 6.3, 6.2, 6.1, then 5.1 or a 5.2 workstation;
// every other version is OS_VERSION_OTHER. productType is wProductType.
int OsVersionCodeOf(DWORD major, DWORD minor, BYTE productType);

#ifdef _WIN32
// OsVersionCodeOf the version GetVersionExA reports; OS_VERSION_OTHER when it fails.
int GetOsVersionCode();

// *result = whether HKLM "SOFTWARE\Microsoft\Windows NT\CurrentVersion" value
// "InstallationType" reads "server" in any case. S_OK, or the registry's error as an
// HRESULT with *result FALSE; E_POINTER without a result.
HRESULT IsServerInstallation(BOOL* result);
#endif
