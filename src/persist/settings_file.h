// Reading a settings file (XML or INI), which is untrusted input: a file larger than
// any settings file is refused before anything parses it.
#pragma once

#include <windows.h>

constexpr ULONGLONG kMaxSettingsFileSize = 16 * 1024 * 1024;

// The whole file into a new movable global block of *size bytes, which the caller frees
// (or hands to a stream). HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE) above
// kMaxSettingsFileSize; the file functions' errors otherwise.
HRESULT ReadSettingsFile(const WCHAR* path, HGLOBAL* block, ULONG* size);
// S_OK when the file is missing or at most kMaxSettingsFileSize bytes long, the
// refusal above otherwise.
HRESULT CheckSettingsFileSize(const char* path);
