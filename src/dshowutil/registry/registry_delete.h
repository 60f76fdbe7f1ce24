// Deleting registry keys, alone or with everything below them.
#pragma once

#include <windows.h>

// Deletes the parent's subkey, which must have no subkeys of its own (RegDeleteKeyW of
// the name in the thread's ANSI code page). Win32 errors as HRESULTs.
HRESULT DeleteRegKey(HKEY parent, const char* subkey);

// Deletes the parent's subkey and every key below it; stops at the first child that
// cannot be deleted. The name is read once in the thread's ANSI code page (bytes that
// code page does not define: HRESULT_FROM_WIN32(ERROR_NO_UNICODE_TRANSLATION)); the
// keys are opened, listed and deleted by their UTF-16 names, so that children of any
// script go too. E_INVALIDARG for a NULL or empty name, which would name the parent
// itself; a missing key gives 0x80070002.
HRESULT RecursiveDeleteKey(HKEY parent, const char* subkey);

// RecursiveDeleteKey under HKEY_CLASSES_ROOT of a UTF-16 name that the thread's code
// page holds; the key deleted is the one the name gives. A name with a character that
// code page does not hold is refused with HRESULT_FROM_WIN32(ERROR_NO_UNICODE_TRANSLATION)
// and deletes nothing.
HRESULT RecursiveDeleteKeyW(const wchar_t* subkey);

// RecursiveDeleteKey under HKEY_LOCAL_MACHINE, then HKEY_CURRENT_USER; the second result.
HRESULT DeleteMachineAndUserKey(const char* subkey);
