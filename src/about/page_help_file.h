// The help file that a property page names in its page information.
#pragma once

#include <windows.h>
#include <ocidl.h>

// UTF-16 units of the help file name given to the frame, the NUL included.
constexpr int kPageHelpFileUnits = 260;

// pszDocString NULL, dwHelpContext 0, and pszHelpFile a new task-memory string (the
// receiver frees it): the local topic of name + ".htm", or empty when name is NULL or
// longer than 260 characters. S_OK; E_OUTOFMEMORY, pszHelpFile NULL, when the string
// cannot be allocated; E_POINTER for a NULL info.
HRESULT SetPageHelpFile(PROPPAGEINFO* info, const char* name);
