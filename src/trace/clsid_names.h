// The registered name of a COM class: the default value of its key under
// HKEY_CLASSES_ROOT\CLSID. Registry values are read with bounds and their type checked.
#pragma once

#include "platform/vt_platform.h"

// Characters of a class name, its NUL included.
constexpr int kClsidNameChars = 260;

// The default value of HKEY_CLASSES_ROOT\CLSID\<clsidText> into name (nameChars
// characters, the NUL included). FALSE when the key or value cannot be read, is not a
// REG_SZ, or does not fit with its NUL; name is then empty (when it has room).
BOOL ReadClsidName(const wchar_t* clsidText, wchar_t* name, int nameChars);

// ReadClsidName into the next of the calling thread's four rotating kClsidNameChars
// buffers; NULL when the name cannot be read.
const wchar_t* ClsidToFriendlyName(const wchar_t* clsidText);
// The next of those four buffers of the calling thread, for the other texts that share
// the set.
wchar_t* NextFriendlyNameBuffer();

// The class's registered name in the thread's ANSI code page into dst (dstSize bytes).
// FALSE, dst untouched, when it has no readable name, the conversion fails or the name
// does not fit in dst with its NUL.
BOOL GuidToFriendlyName(const GUID* clsid, char* dst, int dstSize);
