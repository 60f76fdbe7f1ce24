// Start-code search in Annex B byte streams (H.265 B.2).
#pragma once

#include <cstdint>

#include "platform/vt_platform.h"

// The byte after the first 00 00 01 in [p, p + n) that has at least two more bytes (a NAL
// unit header) after it inside the range, or null. A four-byte start code 00 00 00 01 is
// found at its last three bytes, so the byte before the found 00 00 01 is then 0.
const BYTE* FindNaluStartCode(const BYTE* p, int32_t n);

// The low 24 bits of a shift register that has just taken in a start code 00 00 01.
constexpr uint32_t kStartCodeShiftBits = 0x000001;
constexpr uint32_t kStartCodeShiftMask = 0xFFFFFF;
// A shift register that holds no byte of a start code.
constexpr uint32_t kNoStartCodeShift = 0xFFFFFFFF;

// Scans *cur towards end as a register that shifts in one byte at a time
// (*shift = *shift << 8 | byte) and stops after the byte that completes a start code
// (low 24 bits 00 00 01), whose first bytes may have been taken in by earlier calls.
// True when it stopped there; false when it used up the range. *cur and *shift end as
// the byte-at-a-time register would leave them.
bool ScanToStartCode(const BYTE** cur, const BYTE* end, uint32_t* shift);

// ScanToStartCode that also copies every byte it takes in, in order, to dst, which has
// room for end - *cur bytes. Bytes past the stop may be written too (never past that
// room); they are not part of the copy.
bool CopyToStartCode(const BYTE** cur, const BYTE* end, uint32_t* shift, BYTE* dst);
