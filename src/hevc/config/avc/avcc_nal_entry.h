// The parameter sets that AvcCInfo reads out of an avcC record, one heap entry each, and
// the move-only table that owns them.
#pragma once

#include <cstdint>

#include "platform/vt_platform.h"

// One parameter set as the reader keeps it (runtime heap, sizeof + length bytes): the
// unit's length in host order, 00 00 00 01 and the unit.
struct AvcCNalEntry {
    uint16_t length;
    BYTE startCode[4];
    BYTE unit[1];  // length bytes
};

// Frees every non-null entry of the array and then the array; nothing for null.
void FreeNalEntryArray(AvcCNalEntry** entries, int count);

// Owns an array of entry pointers and every entry in it, and releases them with
// FreeNalEntryArray. Slots not yet filled are null, so a table filled part way (a record
// cut short, memory run out) is released whole like a full one.
class AvcCNalEntryTable {
public:
    AvcCNalEntryTable() = default;
    ~AvcCNalEntryTable() { Reset(); }
    AvcCNalEntryTable(AvcCNalEntryTable&& other) noexcept;
    AvcCNalEntryTable& operator=(AvcCNalEntryTable&& other) noexcept;
    AvcCNalEntryTable(const AvcCNalEntryTable&) = delete;
    AvcCNalEntryTable& operator=(const AvcCNalEntryTable&) = delete;

    // Releases what is held, then makes count null slots; count 0 makes no array. False,
    // holding nothing, when the array cannot be allocated.
    bool Allocate(int count);
    // Fills slot i (below size(), and empty) with a new entry for the length bytes at
    // unit: the entry, or null when it cannot be allocated (the slot stays null).
    const AvcCNalEntry* Fill(int i, const BYTE* unit, uint16_t length);
    // Releases every entry and the array.
    void Reset();

    // The entry in slot i; null for a slot not filled.
    AvcCNalEntry* operator[](int i) const { return m_entries[i]; }
    AvcCNalEntry** get() const { return m_entries; }
    int size() const { return m_count; }

private:
    AvcCNalEntry** m_entries = nullptr;
    int m_count = 0;
};
