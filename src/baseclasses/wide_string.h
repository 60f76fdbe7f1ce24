// Small UTF-16 string helpers for the names that filters and pins carry.
#pragma once

#include <windows.h>

// A copy of `source` from new (std::nothrow) WCHAR[]; nullptr for a null source or
// when memory runs out. Free it with delete[].
WCHAR* VtWideDup(const WCHAR* source);

// Copies `source` into `target` of `capacity` characters, cut to fit and always
// terminated. A null source gives the empty string.
void VtWideCopyTo(WCHAR* target, size_t capacity, const WCHAR* source);
