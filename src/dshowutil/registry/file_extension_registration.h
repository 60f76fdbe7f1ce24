// Registering a source filter for file extensions: DirectShow's extension key, the
// media player's numbered extension lists, its runtime key and the shell extension.
#pragma once

#include <windows.h>

struct ExtensionRecord {
    const char* description;
    const char* muiDescription;  // the localisable description
    const char* typeList;
    const char* extension;  // a dot and letters
};

// Registers each record's extension; ERROR_SUCCESS or the Win32 error that ended the
// last record's DirectShow key (earlier records' and the player keys' failures are not
// reported). A record already named by the player's type list adds nothing to its
// lists; a new one takes the number after the highest the lists hold, never one in use.
// "Listed" means named by an entry of its own (ExtensionListNames). A record whose
// extension is empty or holds a reverse solidus names no key of its own: it is refused
// with ERROR_INVALID_PARAMETER and writes nothing.
LONG RegisterFileExtension(const ExtensionRecord* records, int count, const GUID* major,
                           const GUID* subtype, const GUID* source);
