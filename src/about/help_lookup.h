// Finds and opens the help for a component, given its display name: web help, then the
// help path list in the registry (compiled help file, then local pages), then local
// pages beside the module.
#pragma once

#include <windows.h>

// The module whose folder the lookup searches last. The DLL's entry point stores its
// own handle here on process attach; NULL means the process's executable.
extern HMODULE g_hHelpModule;

// The registry key and value that hold the help path list (directories separated by
// ';'), under HKEY_LOCAL_MACHINE. The value is read as text whatever its type: its
// bytes up to the first NUL, so a multi-string gives its first string.
extern const char kHelpRegistryKey[];
extern const char kHelpPathValue[];
// The compiled help files, and the message its callers show when the lookup failed.
extern const char kFiltersHelpFile[];
extern const char kTransformsHelpFile[];
extern const char kCantFindHelpText[];

// Runs the lookup for name, a 260-byte buffer that the lookup may overwrite with the
// help name of another component of the product family. 0 help opened (handed to the
// shell or to HTML Help); -1 nothing found (a message box said which files were looked
// for); -2 the name is longer than 260 characters, or too long for the page paths;
// -3 the registry key or its "Path" value cannot be read, or the value's text and its NUL
// do not fit in 2600 bytes (nothing else is tried, nothing is shown), or an entry of the
// list cannot be located.
int LaunchFilterHelp(char* name, BOOL transform);

// Opens the web help page for name. 0 when the shell answered above 32; -1 otherwise
// (or when the address is too long); -2 when the name is longer than 260 characters;
// -3 for a NULL name.
int OpenWebHelp(const char* name, BOOL transform);
