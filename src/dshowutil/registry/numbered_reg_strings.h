// Lists of strings kept in a registry key's values "0", "1", "2", ... without a gap;
// the first missing number ends the list.
#pragma once

#include <windows.h>

// Whether the list holds text (length characters, without its NUL) as a REG_SZ value;
// *index is its number, or the first missing number when it is not there.
BOOL FindNumberedRegString(HKEY key, const char* text, int length, DWORD* index);

// Appends text under the first missing number unless the list holds it already.
HRESULT AddNumberedRegString(HKEY key, const char* text);

// Removes text from the list and moves the values behind it down by one. A value that
// cannot be moved stays where it is and its write's failure is returned.
HRESULT RemoveNumberedRegString(HKEY key, const char* text);

// Deletes every REG_SZ value of the key that holds nothing but entries of the texts,
// each read as a list of file types (ExtensionListWithin): "*.xyz", ".xyz" and "xyz"
// are one entry, "*.x" and "*.xyz" two. An empty value matches nothing.
HRESULT RemoveMatchingRegValues(HKEY key, const char* const* texts, int count);
