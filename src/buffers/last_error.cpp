/*
 * Passes 0 and negative values through and wraps positive codes: 5 becomes 0x80070005.
 */
#include "buffers/last_error.h"

HRESULT HResultFromLastError() {
    HRESULT e = static_cast<HRESULT>(GetLastError());
    if (e <= 0)
        return e;
    return static_cast<HRESULT>(0x80070000u | (static_cast<DWORD>(e) & 0xFFFFu));
}
