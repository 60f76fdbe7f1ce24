// Registry value helpers of the persistence library; each answers TRUE on success and
// FALSE otherwise and closes every key it opens. The readers open the key for reading
// only and create nothing; the writers create the key when it is missing.
#pragma once

#include <windows.h>
#include <oleauto.h>

// TRUE only when the value exists, is REG_BINARY, is exactly size bytes long and has
// been read into data.
BOOL RegReadBinaryExact(HKEY root, const char* subkey, const char* name, void* data, DWORD size);
// The whole REG_BINARY value into a new buffer the caller frees with delete[]; on FALSE
// *data is NULL (and *size 0 unless the value was found with the wrong type).
BOOL RegReadBinaryAlloc(HKEY root, const char* subkey, const char* name, BYTE** data, DWORD* size);
// A REG_SZ value (up to its first NUL within the value's length) as a new BSTR in *text;
// the BSTR held there before is freed.
BOOL RegReadString(HKEY root, const char* subkey, const char* name, BSTR* text);
BOOL RegWriteBinary(HKEY root, const char* subkey, const char* name, const void* data, DWORD size);
// REG_SZ with the text converted to CP_THREAD_ACP and its terminator; NULL writes the
// empty text.
BOOL RegWriteString(HKEY root, const char* subkey, const char* name, const BSTR* text);
