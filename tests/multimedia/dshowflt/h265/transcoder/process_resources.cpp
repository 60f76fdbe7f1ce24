#include "process_resources.h"

#include <vector>

namespace transcoder_test {
namespace {

// Handles are given out from the lowest free value up, so past the last open one there
// is only a run of free values; one this long ends the scan.
constexpr int kFreeValuesAtTheEnd = 1024;

// Asks for each handle value in turn. (The system's list of all handles,
// SystemHandleInformation, is no use under Wine 8: asking for it while another process
// starts can bring the wineserver down.)
long CountOwnHandles() {
    long open = 0;
    int freeRun = 0;
    for (ULONG_PTR value = 4; freeRun < kFreeValuesAtTheEnd; value += 4) {
        DWORD flags;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) {
            open++;
            freeRun = 0;
        } else {
            freeRun++;
        }
    }
    return open;
}

long CountFreeTlsSlots() {
    std::vector<DWORD> taken;
    for (;;) {
        DWORD index = TlsAlloc();
        if (index == TLS_OUT_OF_INDEXES)
            break;
        taken.push_back(index);
    }
    for (DWORD index : taken)
        TlsFree(index);
    return static_cast<long>(taken.size());
}

}  // namespace

std::string ProcessResources::Text() const {
    return std::to_string(handles) + " handles, " + std::to_string(freeSlots) + " free TLS slots";
}

ProcessResources CountProcessResources() {
    long handles = CountOwnHandles();
    return ProcessResources{handles, CountFreeTlsSlots()};
}

}  // namespace transcoder_test
