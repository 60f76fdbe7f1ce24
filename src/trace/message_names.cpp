// DllMain reasons, network events and filter states as text.
#include "trace/message_names.h"

#include <cstring>

#include "trace/trace_format.h"

namespace {

constexpr int kNetEventBuffers = 4;
constexpr int kNetEventBufferSize = 100;  // all six names and the rest: 68 characters
char g_szNetEvents[kNetEventBuffers][kNetEventBufferSize];
int g_nextNetEvents;

constexpr int kFilterStateSize = 30;
char g_szFilterState[kFilterStateSize];

// The order in which the names are written, which is not the order of the bits.
const CodeName kNetEventBits[] = {
    {0x01, "FD_READ"},  {0x02, "FD_WRITE"}, {0x10, "FD_CONNECT"},
    {0x20, "FD_CLOSE"}, {0x04, "FD_OOB"},   {0x08, "FD_ACCEPT"},
};

// Finds the end of dst anew at each call, so dst must already be a terminated string;
// NetEventsToText sets dst[0] to 0 first for this reason.
void Append(char* dst, int size, const char* text) {
    int used = static_cast<int>(std::strlen(dst));
    TraceFormat(dst + used, size - used, "%s", text);
}

}  // namespace

const char* DllReasonToText(DWORD reason) {
    switch (reason) {
        case 0:
            return "DLL_PROCESS_DETACH";
        case 1:
            return "DLL_PROCESS_ATTACH";
        case 2:
            return "DLL_THREAD_ATTACH";
        case 3:
            return "DLL_THREAD_DETACH";
        default:
            return "Unknown";
    }
}

const char* NetEventsToText(LONG events) {
    // The slot is taken and the index moved on before any text is written, so a result lasts until
    // the fourth call after it.
    char* dst = g_szNetEvents[g_nextNetEvents];
    g_nextNetEvents = (g_nextNetEvents + 1) % kNetEventBuffers;
    dst[0] = 0;
    // Holds the bits not yet named. For 0x121 the loop writes FD_READ and FD_CLOSE and leaves
    // 0x100, giving "FD_READ | FD_CLOSE | 0x00000100".
    DWORD left = static_cast<DWORD>(events);
    for (const CodeName& bit : kNetEventBits) {
        if (left == 0)
            break;
        if (!(left & bit.code))
            continue;
        if (dst[0])
            Append(dst, kNetEventBufferSize, " | ");
        Append(dst, kNetEventBufferSize, bit.text);
        left &= ~bit.code;
    }
    // The second test covers events of 0, which has no names and is written as "0x00000000"
    // instead of an empty text.
    if (left != 0 || dst[0] == 0) {
        char rest[16];
        TraceFormat(rest, sizeof(rest), "0x%08X", static_cast<unsigned>(left));
        if (dst[0])
            Append(dst, kNetEventBufferSize, " | ");
        Append(dst, kNetEventBufferSize, rest);
    }
    return dst;
}

const char* FilterStateToText(int state) {
    switch (state) {
        case 0:
            return "Stopped";
        case 1:
            return "Paused";
        case 2:
            return "Running";
        default:
            // Only an unknown state uses the buffer; the three names are literals and stay valid
            // after later calls.
            TraceFormat(g_szFilterState, kFilterStateSize, "Unknown (%d)", state);
            return g_szFilterState;
    }
}
