/*
 * Works out how H.264 units are delimited in a buffer and copies those of one type into avcC
 * entries. The form from DetectNalForm, held in NalScanContext, decides whether FindAvcNalOfType
 * steps by length fields or from start code to start code. That search returns the position behind
 * the header byte and the count of bytes after it, so the copying code steps back one byte to
 * include the header.
 */
#include "hevc/config/avc/nal_form.h"

#include <cstring>

#include "hevc/nal/config_record_bytes.h"
#include "hevc/nal/tag_search.h"

using config_record::ReadBe16;

namespace {

constexpr int kStartCode3Size = 3;  // 00 00 01

}  // namespace

int DetectNalForm(const BYTE* data, int len) {
    if (!data || len <= 0)
        return kNalFormNone;
    // Tested first, so the tag anywhere in the buffer outweighs whatever the leading bytes look
    // like.
    if (FindTag32(data, data + len, kTagAvcC))
        return kNalFormAvcC;
    if (len <= 3)
        return kNalFormNone;
    if (data[0] != 0 || data[1] != 0) {
        // Two entries must fit: the first unit's length, and the second entry (its
        // length field and more than one byte beyond) wholly inside the buffer.
        const int pos = ReadBe16(data) + kAvcCEntryLengthSize;
        // For 00 02 67 42 00 02 68 CE, pos is 4, four bytes remain, and the second length of 2
        // just fits, so the form is length-prefixed.
        if (pos < len && len - pos > 3 && len - pos - kAvcCEntryLengthSize >= ReadBe16(data + pos))
            return kNalFormLengthPrefixed16;
        return kNalFormNone;
    }
    if (data[2] == 1 || (data[2] == 0 && data[3] == 1))
        return kNalFormStartCodes;
    return kNalFormNone;
}

const BYTE* NalScanContext::FindStartCode(const BYTE* p) const {
    if (!p || p < begin || end - p < kStartCode3Size)
        return nullptr;
    // Stopping three bytes short of end keeps z[1] and z[2] below inside the buffer.
    const BYTE* const last = end - kStartCode3Size;  // the last place a 00 00 01 can begin
    while (p <= last) {
        const BYTE* z =
            static_cast<const BYTE*>(std::memchr(p, 0, static_cast<size_t>(last - p) + 1));
        if (!z)
            return nullptr;
        if (z[1] == 0 && z[2] == 1)
            return z;
        // Moving on by a single byte finds 00 00 00 01 at its second zero.
        p = z + 1;
    }
    return nullptr;
}

const BYTE* NalScanContext::FindAvcNalOfType(const BYTE* p, int type, int* len) const {
    if (!p || p < begin)
        return nullptr;
    if (form == kNalFormLengthPrefixed16) {
        while (end - p > 3) {
            const int length = ReadBe16(p);
            if (end - p - kAvcCEntryLengthSize < length)
                return nullptr;
            if (length > 0 && (p[2] & kAvcNalUnitTypeMask) == type) {
                *len = length - 1;
                return p + 3;
            }
            // Here length is the whole unit with its header byte, unlike *len, which leaves the
            // header out.
            p += kAvcCEntryLengthSize + length;
        }
        return nullptr;
    }
    while (end - p > 4) {
        const BYTE* sc = FindStartCode(p);
        if (!sc)
            return nullptr;
        const BYTE* header = sc + kStartCode3Size;
        if (header >= end)
            return nullptr;
        if ((*header & kAvcNalUnitTypeMask) == type) {
            const BYTE* unitEnd = end;
            if (const BYTE* next = FindStartCode(header + 1)) {
                unitEnd = next;
                // The zero byte of a four-byte start code belongs to that start code.
                if (unitEnd > header + 1 && unitEnd[-1] == 0)
                    --unitEnd;
            }
            *len = static_cast<int>(unitEnd - (header + 1));
            return header + 1;
        }
        p = header;
    }
    return nullptr;
}

int WriteAvcCNalEntry(BYTE** out, BYTE* outEnd, const BYTE* unit, int lenMinus1) {
    if (lenMinus1 < 0 || lenMinus1 >= kMaxAvcCNalUnitLength)
        return -1;
    const int unitLength = lenMinus1 + 1;
    if (outEnd - *out < kAvcCEntryLengthSize + unitLength)
        return -1;
    config_record::WriteBe16(*out, static_cast<uint16_t>(unitLength));
    std::memcpy(*out + kAvcCEntryLengthSize, unit, static_cast<size_t>(unitLength));
    *out += kAvcCEntryLengthSize + unitLength;
    // A 10-byte unit arrives as lenMinus1 9 and takes 12 bytes: 00 0A and the unit.
    return lenMinus1 + 3;
}

bool NalScanContext::AppendAvcCNalEntries(BYTE** out, BYTE* outEnd, const BYTE* nal, int len,
                                          int type, BYTE* count) const {
    if (WriteAvcCNalEntry(out, outEnd, nal - 1, len) < 0)
        return false;
    // The end of one unit is where the next length field or start code begins, so the search
    // resumes there in either form.
    const BYTE* p = nal + len;
    int nextLen = 0;
    while (const BYTE* next = FindAvcNalOfType(p, type, &nextLen)) {
        // MakeAvcCRecord starts the SPS count byte at 0xE1, its reserved bits set, so this test
        // stops after 31 SPS; the PPS byte starts at 1 and reaches 255. Going further would wrap
        // the byte.
        if (*count == 0xFF)
            return false;
        if (WriteAvcCNalEntry(out, outEnd, next - 1, nextLen) < 0)
            return false;
        ++*count;
        p = next + nextLen;
    }
    return true;
}

const BYTE* FindTrailingStartCodePrefix(const BYTE* data, int len) {
    if (!data || len <= 0)
        return nullptr;
    const BYTE* const end = data + len;
    // The longest match is tried first; testing for a single zero earlier would report too late a
    // position for a buffer ending in 00 00.
    if (len >= 3 && end[-3] == 0 && end[-2] == 0 && end[-1] == 1)
        return end - 3;
    if (len >= 2 && end[-2] == 0 && end[-1] == 0)
        return end - 2;
    if (end[-1] == 0)
        return end - 1;
    return nullptr;
}
