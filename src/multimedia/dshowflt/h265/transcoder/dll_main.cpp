// The module's entry point: it keeps its own handle for the help lookup, then hands
// over to the base classes' entry routine.
#include <windows.h>

#include "about/help_lookup.h"
#include "baseclasses/dll_entry.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH)
        g_hHelpModule = module;
    return DllEntryPoint(module, reason, reserved);
}
