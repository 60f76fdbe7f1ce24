// Registering a source filter for a media type with DirectShow's file-type detection:
// HKEY_CLASSES_ROOT "Media Type\<major>\<subtype>" with "Source Filter" and a
// "Usage Count" shared by the modules that register it.
#pragma once

#include <windows.h>

// Creates or updates the key (the usage count one up, or 1 for a new key, 2 for a key
// without a count) and hands it back open in *key, which the caller closes. Win32
// errors as HRESULTs.
HRESULT RegisterMediaTypeSource(const GUID* major, const GUID* subtype, const GUID* source,
                                HKEY* key);

// Undoes one registration: the count one down, or the key and everything below it
// deleted at a count of 1 or less. E_FAIL when the lower count cannot be written.
HRESULT UnregisterMediaTypeSource(const GUID* major, const GUID* subtype);

// The key opened with KEY_ALL_ACCESS; *key NULL on failure.
HRESULT OpenMediaTypeKey(const GUID* major, const GUID* subtype, HKEY* key);

// "Source Filter" = the source's CLSID text (UTF-16 REG_SZ) in HKEY_CLASSES_ROOT\subkey.
BOOL WriteSourceFilterValue(const wchar_t* subkey, const GUID* source);
