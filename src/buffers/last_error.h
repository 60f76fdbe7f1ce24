// The calling thread's last Win32 error as an HRESULT.
#pragma once

#include "platform/vt_platform.h"

// A Win32 error code as an HRESULT: 0 gives S_OK, any other e 0x80070000 | (e & 0xFFFF).
inline HRESULT HResultFromWin32Error(DWORD e) {
    return e == 0 ? S_OK : static_cast<HRESULT>(0x80070000u | (e & 0xFFFFu));
}

#ifdef _WIN32
// 0 gives S_OK; a value that already reads as a failure HRESULT is kept; any other
// error e gives 0x80070000 | (e & 0xFFFF).
HRESULT HResultFromLastError();

// The same for a call that reported failure: E_FAIL when the thread's last error says
// nothing went wrong.
inline HRESULT FailureFromLastError() {
    const HRESULT hr = HResultFromLastError();
    return FAILED(hr) ? hr : E_FAIL;
}
#endif
