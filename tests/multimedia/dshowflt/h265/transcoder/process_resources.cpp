#include "process_resources.h"

#include <winternl.h>

#include <vector>

namespace transcoder_test {
namespace {

// The system's list of every open handle (SystemHandleInformation), in its published
// layout.
constexpr SYSTEM_INFORMATION_CLASS kSystemHandleInformation =
    static_cast<SYSTEM_INFORMATION_CLASS>(16);
constexpr NTSTATUS kInfoLengthMismatch = static_cast<NTSTATUS>(0xC0000004L);

struct HandleEntry {
    ULONG processId;
    BYTE objectType;
    BYTE flags;
    USHORT handle;
    PVOID object;
    ACCESS_MASK access;
};

struct HandleList {
    ULONG count;
    HandleEntry entries[1];
};

long CountOwnHandles() {
    std::vector<BYTE> buffer(64 * 1024);
    for (;;) {
        ULONG length = 0;
        NTSTATUS status = NtQuerySystemInformation(kSystemHandleInformation, buffer.data(),
                                                   static_cast<ULONG>(buffer.size()), &length);
        if (status == kInfoLengthMismatch && buffer.size() < (64u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (status != 0)
            return -1;
        break;
    }
    const auto* list = reinterpret_cast<const HandleList*>(buffer.data());
    size_t room = (buffer.size() - offsetof(HandleList, entries)) / sizeof(HandleEntry);
    if (list->count > room)
        return -1;
    ULONG self = GetCurrentProcessId();
    long n = 0;
    for (ULONG i = 0; i < list->count; i++) {
        if (list->entries[i].processId == self)
            n++;
    }
    return n;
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
    // The vector of the handle list is made and freed before the slots are counted, so
    // that neither count sees the other's work.
    long handles = CountOwnHandles();
    return ProcessResources{handles, CountFreeTlsSlots()};
}

}  // namespace transcoder_test
