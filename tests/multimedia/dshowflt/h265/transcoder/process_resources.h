// What a process has left of two resources that a module can lose for good when it is
// loaded and unloaded: kernel handles and TLS slots.
#pragma once

#include <windows.h>

#include <string>

namespace transcoder_test {

struct ProcessResources {
    long handles;    // open handles of this process
    long freeSlots;  // TLS indexes that TlsAlloc can still give

    bool operator==(const ProcessResources& other) const {
        return handles == other.handles && freeSlots == other.freeSlots;
    }
    std::string Text() const;
};

// Counts both now. The handles are counted one by one (GetProcessHandleCount under
// Wine answers 0 whatever is open); the free slots by taking every one that is left and
// giving them all back.
ProcessResources CountProcessResources();

}  // namespace transcoder_test
