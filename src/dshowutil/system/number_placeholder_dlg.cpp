#include "dshowutil/system/number_placeholder.h"

HRESULT ReplaceNumberPlaceholderInDlgItem(HWND dialog, int item) {
    HWND control = GetDlgItem(dialog, item);
    char text[kPlaceholderTextSize] = {};
    if (control == nullptr || GetWindowTextA(control, text, kPlaceholderTextSize) <= 0) {
        return E_FAIL;
    }
    char replaced[kPlaceholderTextSize];
    ReplaceNumberPlaceholder(text, replaced, kPlaceholderTextSize);
    SetWindowTextA(control, replaced);
    return S_OK;
}
