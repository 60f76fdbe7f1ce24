// The folder part of a settings file's path and the creation of its folders, character
// by character in the multi-byte ANSI code page (a trail byte is never a separator).
#pragma once

#include <windows.h>

#include "atl/text.h"

// The path up to and including its last '\' or '/', or the empty text when it has
// none. Without keepDrive, a result holding a colon keeps only what follows the first
// colon.
HRESULT GetPathDirectory(const char* path, BOOL keepDrive, VtNarrowText* directory);
// Creates every level of the folder path from the top down (forward slashes taken as
// backslashes; a drive "c:" skipped). The answer is that of the last creation attempted
// (TRUE when none was): a level that exists already fails. An empty path: FALSE.
BOOL CreateDirectoryPath(const char* path);
