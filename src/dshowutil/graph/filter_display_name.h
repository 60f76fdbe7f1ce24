// The name under which a filter is shown to a user.
#pragma once

#include <windows.h>
#include <strmif.h>

// Shown when a filter gives no name of its own.
constexpr char kDefaultDisplayName[] = "Vorn Multimedia Component";

// The filter's display name, NUL-terminated narrow text in the thread's ANSI code page,
// into name (cb bytes): from IComponentName, else the class's registered name, else the
// FILTER_INFO name. 0 when one of those gave the name, 1 when the default text was
// written. A component or FILTER_INFO name longer than the buffer is cut to fit; a
// registered name that does not fit is passed over. With no buffer (NULL, or cb below 1)
// nothing is written and the result is 1.
int GetFilterDisplayName(IBaseFilter* filter, char* name, int cb);

// The same for any object that answers IBaseFilter; else the query's failure code, with
// name untouched; E_POINTER for a NULL object.
HRESULT GetObjectDisplayName(IUnknown* object, char* name, int cb);
