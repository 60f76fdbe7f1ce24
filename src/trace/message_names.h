// Names for trace lines: window messages, DllMain reasons, Windows Sockets network
// events and filter states.
#pragma once

#include "trace/code_name.h"

// Window messages 0x0000 to 0x0312 by their WinUser.h names, one row per code.
extern const CodeName kWindowMessageNames[];
extern const int kWindowMessageNameCount;

// The table's name; a registered message (0xC000 to 0xFFFF) as "Reg(0x%08X)=name";
// else "0x%08X". One static buffer, overwritten at each call.
const char* WindowMessageToText(UINT message);
// "DLL_PROCESS_ATTACH" and its three siblings, else "Unknown".
const char* DllReasonToText(DWORD reason);
// The names of the FD_ bits that are set, joined by " | ", and any other bits as
// "0x%08X". Four rotating buffers.
const char* NetEventsToText(LONG events);
// "Stopped", "Paused", "Running", else "Unknown (%d)". One static buffer.
const char* FilterStateToText(int state);
