// The media player's type lists: entries separated by ';', each a file type written
// "*.ext", ".ext" or "ext" (the three name the same extension), or a text of another
// kind such as a MIME type. Entries are compared whole and case-sensitively.
#pragma once

// Whether one of the list's entries names the extension. An empty extension is named
// by nothing.
bool ExtensionListNames(const char* list, const char* extension);

// Whether the list has an entry and each of its entries is an entry of one of the
// texts (themselves lists): the list holds nothing but what the texts name.
bool ExtensionListWithin(const char* list, const char* const* texts, int count);
