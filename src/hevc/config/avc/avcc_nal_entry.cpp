/*
 * Keeps parameter sets as separate heap blocks behind an array of pointers with a single owner.
 * Allocate makes the empty slots, Fill gives each slot its block once, and Reset, also run by
 * Allocate, move assignment and the destructor, frees them all.
 */
#include "hevc/config/avc/avcc_nal_entry.h"

#include <cstring>

#include "hevc/nal/config_record_bytes.h"
#include "hevc/syntax/heap_array.h"

void FreeNalEntryArray(AvcCNalEntry** entries, int count) {
    if (!entries)
        return;
    for (int i = 0; i < count; i++) {
        if (entries[i])
            FreeHeapArray(entries[i]);
    }
    FreeHeapArray(entries);
}

AvcCNalEntryTable::AvcCNalEntryTable(AvcCNalEntryTable&& other) noexcept
    : m_entries(other.m_entries), m_count(other.m_count) {
    other.m_entries = nullptr;
    other.m_count = 0;
}

AvcCNalEntryTable& AvcCNalEntryTable::operator=(AvcCNalEntryTable&& other) noexcept {
    if (this != &other) {
        // The old entries are freed before the pointers are taken over; without the self check
        // this would free the very array being moved.
        Reset();
        m_entries = other.m_entries;
        m_count = other.m_count;
        other.m_entries = nullptr;
        other.m_count = 0;
    }
    return *this;
}

bool AvcCNalEntryTable::Allocate(int count) {
    Reset();
    if (count <= 0)
        return true;
    // Fill and FreeNalEntryArray both take a null slot to mean empty, so the slots must start out
    // null.
    m_entries = static_cast<AvcCNalEntry**>(
        AllocHeapArray(static_cast<size_t>(count), sizeof(AvcCNalEntry*)));
    if (!m_entries)
        return false;
    m_count = count;
    return true;
}

const AvcCNalEntry* AvcCNalEntryTable::Fill(int i, const BYTE* unit, uint16_t length) {
    if (i < 0 || i >= m_count || m_entries[i])
        return nullptr;
    AvcCNalEntry* entry =
        static_cast<AvcCNalEntry*>(AllocHeapArray(sizeof(AvcCNalEntry) + length, 1));
    if (!entry)
        return nullptr;
    entry->length = length;
    std::memcpy(entry->startCode, config_record::kStartCode4, config_record::kStartCode4Size);
    std::memcpy(entry->unit, unit, length);
    // Stored only once complete, so a failed allocation leaves the slot empty.
    m_entries[i] = entry;
    return entry;
}

void AvcCNalEntryTable::Reset() {
    FreeNalEntryArray(m_entries, m_count);
    m_entries = nullptr;
    m_count = 0;
}
