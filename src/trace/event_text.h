// Graph events and DVD domains as trace text.
#pragma once

#include <cstdint>

#include "platform/vt_platform.h"

#ifndef _WIN32
typedef intptr_t LONG_PTR;
#endif

// The event codes of the DirectShow SDK (evcode.h) that EventToText reads itself.
constexpr long kEcVideoSizeChanged = 0x0A;
constexpr long kEcVmrRenderDeviceSet = 0x53;
constexpr long kEcDvdDomainChange = 0x0101;
constexpr long kEcDvdCurrentTime = 0x010B;

// The texts below live in buffers of the calling thread, one per function, each
// overwritten by that function's next call on the same thread.

// The SDK's name of an event code, else "0x%08X" in a buffer of 30 bytes.
const char* EventCodeToText(long code);
// "DVD_DOMAIN_FirstPlay" ... "DVD_DOMAIN_Stop" for 1 to 5, else "Unknown domain (%d)".
const char* DvdDomainToText(int domain);
// The event and its parameters, read as the event defines them, in a 100-byte buffer.
const char* EventToText(long code, LONG_PTR param1, LONG_PTR param2);
