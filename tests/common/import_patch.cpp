/*
 * Walks the import table of the running executable to find the slot through which it calls a named
 * DLL function, then swaps the address in that slot. The constructor saves the old address and the
 * destructor puts it back. Calls made from other modules use their own tables and are not
 * affected.
 */
#include "common/import_patch.h"

#include <cstring>

namespace buffers_test {

namespace {

// The DLL name is compared without regard to case, the function name exactly. Returns null when no
// import by name matches.
void** FindImportSlot(const char* dll, const char* function) {
    BYTE* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (dir.VirtualAddress == 0)
        return nullptr;
    for (auto* imp = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress);
         imp->Name != 0; imp++) {
        if (_stricmp(reinterpret_cast<const char*>(base + imp->Name), dll) != 0)
            continue;
        if (imp->OriginalFirstThunk == 0)
            continue;  // no name table to search
        // The two tables run in parallel: the loader puts addresses into the slots while the name
        // table keeps the names, so both pointers must advance together.
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imp->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imp->FirstThunk);
        for (; names->u1.AddressOfData != 0; names++, slots++) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0)
                return reinterpret_cast<void**>(&slots->u1.Function);
        }
    }
    return nullptr;
}

void WriteSlot(void** slot, void* value) {
    // The table's page may be read-only, so it is made writable for the store and then given its
    // old protection back.
    DWORD old = 0;
    VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &old);
    *slot = value;
    VirtualProtect(slot, sizeof(void*), old, &old);
    FlushInstructionCache(GetCurrentProcess(), slot, sizeof(void*));
}

}  // namespace

ImportPatch::ImportPatch(const char* dll, const char* function, void* replacement)
    : m_slot(FindImportSlot(dll, function)), m_original(nullptr) {
    if (!m_slot)
        return;
    m_original = *m_slot;
    WriteSlot(m_slot, replacement);
}

ImportPatch::~ImportPatch() {
    // Patches of the same slot must end in reverse order, since each restores the address it
    // found.
    if (m_slot)
        WriteSlot(m_slot, m_original);
}

}  // namespace buffers_test
