// The calling thread's last Win32 error as an HRESULT.
#pragma once

#include "platform/vt_platform.h"

#ifdef _WIN32
// 0 gives S_OK; a value that already reads as a failure HRESULT is kept; any other
// error e gives 0x80070000 | (e & 0xFFFF).
HRESULT HResultFromLastError();
#endif
