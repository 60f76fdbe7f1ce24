// Delivering a text value into a caller's destination of size bytes: the text and its
// terminator must fit, else HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER) and the
// destination is left as it was.
#pragma once

#include <windows.h>
#include <oleauto.h>

HRESULT CopyTextValue(char* data, int size, const char* text, int length);
// A UTF-16 text (NULL: the empty text) converted to CP_THREAD_ACP first.
HRESULT CopyWideTextValue(char* data, int size, const WCHAR* text, int length);
