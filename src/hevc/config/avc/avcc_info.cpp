/*
 * Turns length-prefixed H.264 units into start-code form, either from an avcC record or from a
 * plain run of 16-bit-prefixed units. For a record, ParseAvcCBox finds the box bounds and
 * ParseAvcC reads the fixed fields, then hands one cursor and one output count through ReadEntries
 * twice, first for the SPS and then for the PPS. Each unit ends up both in the object's tables and
 * in the caller's buffer. Each length is checked against the bytes left before the cursor moves
 * past it.
 */
#include "hevc/config/avc/avcc_info.h"

#include <cstddef>
#include <cstring>

#include "hevc/nal/config_record_bytes.h"
#include "hevc/nal/tag_search.h"

using config_record::kStartCode4;
using config_record::kStartCode4Size;
using config_record::ReadBe16;

namespace {

// ISO/IEC 14496-15 5.3.3.1: configurationVersion, AVCProfileIndication,
// profile_compatibility, AVCLevelIndication, lengthSizeMinusOne, numOfSequenceParameterSets.
constexpr ptrdiff_t kAvcCFixedPartSize = 6;
constexpr BYTE kNumOfSequenceParameterSetsMask = 0x1F;
constexpr ptrdiff_t kLengthFieldSize = 2;

// Reads count length-prefixed units from *p into entries (made anew, each unit stored as
// it is read, so that a failure leaves what was read to the owner's release) and writes
// each as start code and unit to out. False on a short record, a full out, or no memory.
bool ReadEntries(const BYTE** p, const BYTE* recordEnd, unsigned count, AvcCNalEntryTable* entries,
                 BYTE* out, int outCapacity, int* written) {
    // Drops the table's previous entries; a count of 0 succeeds with an empty table.
    if (!entries->Allocate(static_cast<int>(count)))
        return false;
    for (unsigned i = 0; i < count; i++) {
        if (recordEnd - *p < kLengthFieldSize)
            return false;
        const uint16_t length = ReadBe16(*p);
        *p += kLengthFieldSize;
        if (recordEnd - *p < length)
            return false;
        // A null out fails only once there is a unit to write, so a record with no units still
        // parses and returns 0.
        if (!out || outCapacity - *written < kStartCode4Size + length)
            return false;
        // Storing comes after the capacity check, so a unit that does not fit in out is not kept
        // in the table either.
        const AvcCNalEntry* entry = entries->Fill(static_cast<int>(i), *p, length);
        if (!entry)
            return false;
        std::memcpy(out + *written, entry->startCode, kStartCode4Size);
        std::memcpy(out + *written + kStartCode4Size, entry->unit, length);
        *written += kStartCode4Size + length;
        *p += length;
    }
    return true;
}

}  // namespace

int AvcCInfo::ParseAvcCBox(const BYTE* data, const BYTE* end, BYTE* out, int outCapacity) {
    const BYTE* tag = FindTag32(data, end, kTagAvcC);
    // The box's 32-bit size sits just before its tag, so a tag closer than four bytes to the start
    // has no size to read.
    if (!tag || tag - data < 4)
        return 0;
    const BYTE* box = tag - 4;
    const uint32_t size = config_record::ReadBe32(box);
    // The size counts from its own first byte, which makes box + size the record's end. Sizes 0
    // and 1, which have special meanings in the box format, are refused here as too small.
    if (size < static_cast<uint32_t>(config_record::kBoxHeaderSize) ||
        size > static_cast<uint64_t>(end - box))
        return 0;
    return ParseAvcC(tag, box + size, out, outCapacity);
}

int AvcCInfo::ParseAvcC(const BYTE* tag, const BYTE* recordEnd, BYTE* out, int outCapacity) {
    // Cleared before the arguments are checked, so a failed call never leaves an earlier record's
    // parameter sets behind.
    sequenceParameterSets.Reset();
    pictureParameterSets.Reset();
    numOfSequenceParameterSets = 0;
    numOfPictureParameterSets = 0;
    if (!tag || !recordEnd || outCapacity < 0)
        return -1;
    const BYTE* p = tag + 4;
    if (recordEnd - p < kAvcCFixedPartSize)
        return -1;
    configurationVersion = p[0];
    AVCProfileIndication = p[1];
    profile_compatibility = p[2];
    AVCLevelIndication = p[3];
    nalLengthSize = static_cast<BYTE>((p[4] & 3) + 1);  // lengthSizeMinusOne + 1
    // The upper three bits are reserved: 0xE1 means one SPS.
    numOfSequenceParameterSets = static_cast<BYTE>(p[5] & kNumOfSequenceParameterSetsMask);
    p += kAvcCFixedPartSize;

    int written = 0;
    if (!ReadEntries(&p, recordEnd, numOfSequenceParameterSets, &sequenceParameterSets, out,
                     outCapacity, &written))
        return -1;
    if (recordEnd - p < 1)
        return -1;
    numOfPictureParameterSets = *p++;
    if (!ReadEntries(&p, recordEnd, numOfPictureParameterSets, &pictureParameterSets, out,
                     outCapacity, &written))
        return -1;
    // Whatever follows the PPS entries (the High-profile extension) is not read.
    return written;
}

int AvcCInfo::LengthPrefixed16ToStartCodes(const BYTE* src, const BYTE* srcEnd, BYTE* dst,
                                           int dstCapacity) {
    // Set even when src is null or holds no whole unit.
    nalLengthSize = 4;
    if (!src || !srcEnd)
        return 0;
    int written = 0;
    while (srcEnd - src >= kLengthFieldSize) {
        const uint16_t length = ReadBe16(src);
        // A cut-off last unit ends the loop normally, and the units before it still count in the
        // result.
        if (srcEnd - src - kLengthFieldSize < length)
            break;
        // Each unit grows by two bytes: 00 03 67 42 00 becomes 00 00 00 01 67 42 00. The buffers
        // must not overlap, since memcpy is used and output outruns input.
        if (!dst || dstCapacity - written < kStartCode4Size + length)
            return -1;
        std::memcpy(dst + written, kStartCode4, kStartCode4Size);
        std::memcpy(dst + written + kStartCode4Size, src + kLengthFieldSize, length);
        written += kStartCode4Size + length;
        src += kLengthFieldSize + length;
    }
    return written;
}
