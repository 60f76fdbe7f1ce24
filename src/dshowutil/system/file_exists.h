// Whether a file exists, as the help lookup tests its candidates.
#pragma once

#include <windows.h>

// TRUE when the path's attributes can be read: a directory counts, nothing is opened,
// and every failure (no such file, no access, a bad path) reads as "does not exist".
BOOL FileExistsA(const char* path);
BOOL FileExistsW(const wchar_t* path);
