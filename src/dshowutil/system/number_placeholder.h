// Replacing the "%d" placeholder of a text with the fixed number 2021.
#pragma once

#include "platform/vt_platform.h"

// Bytes of a dialog item's text and of its replacement.
constexpr int kPlaceholderTextSize = 512;

// Copies text into dst (size bytes) with its first "%d" replaced by 2021: 0 when the
// placeholder was replaced and the whole text fitted, 1 otherwise (no placeholder, or
// the text cut to fit). dst is always terminated within size when size > 0.
int ReplaceNumberPlaceholder(const char* text, char* dst, int size);

#ifdef _WIN32
// The dialog item's text with its placeholder replaced; E_FAIL when the item has no
// text.
HRESULT ReplaceNumberPlaceholderInDlgItem(HWND dialog, int item);
#endif
