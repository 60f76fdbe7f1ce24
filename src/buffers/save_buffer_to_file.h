// Writes a block of bytes to a new file.
#pragma once

#include "platform/vt_platform.h"

#ifdef _WIN32
// Creates path (an existing file is not overwritten: HRESULT_FROM_WIN32(ERROR_FILE_EXISTS))
// and writes the n bytes in one write. A failed or short write answers the last Win32
// error, or E_FAIL when there is none, and leaves the partly written file in place.
HRESULT SaveBufferToFile(const char* path, const void* data, int n);
#endif
