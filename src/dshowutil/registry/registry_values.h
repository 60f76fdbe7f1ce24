// Single DWORD, double and string values of the registry, read with defaults.
#pragma once

#include <windows.h>

// The subkey's value when it reads with exactly 4 (8) bytes, whatever its type; else
// the default.
DWORD ReadRegDword(HKEY root, const char* subkey, const char* name, DWORD defaultValue);
double ReadRegDouble(HKEY root, const char* subkey, const char* name, double defaultValue);
// The same on a key already open.
DWORD QueryRegDword(HKEY key, const char* name, DWORD defaultValue);
double QueryRegDouble(HKEY key, const char* name, double defaultValue);

// Creates or opens the subkey and writes the value (REG_DWORD; an 8-byte REG_BINARY;
// REG_SZ of UTF-16 text); FALSE when the key or the value cannot be written.
BOOL WriteRegDword(HKEY root, const char* subkey, const char* name, DWORD value);
BOOL WriteRegDouble(HKEY root, const char* subkey, const char* name, double value);
BOOL WriteRegStringW(HKEY root, const wchar_t* subkey, const wchar_t* name, const wchar_t* text);

// The DWORD under newName in key; one still under oldName is moved to newName in the
// root's subkey (the same key, opened for writing): written under newName first, and
// only then deleted under oldName, so that a failed write leaves it where it was. A
// leftover oldName beside a newName is deleted. The default when neither exists.
// *result, when given: S_OK, or the failure that kept the move from being completed
// (the value read is returned all the same).
DWORD MigrateRegDword(HKEY key, const char* oldName, const char* newName, HKEY root,
                      const char* subkey, DWORD defaultValue, HRESULT* result = nullptr);
