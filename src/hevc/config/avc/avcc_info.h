// AvcCInfo: an AVCDecoderConfigurationRecord (ISO/IEC 14496-15 5.3.3.1) read back into
// start-code parameter sets, and the conversion of 16-bit length-prefixed units to start
// codes.
#pragma once

#include "hevc/config/avc/avcc_nal_entry.h"
#include "platform/vt_platform.h"

// Owns its entry tables; each parse releases the previous ones. A parse that fails keeps
// the entries it read up to the failure, with the counts the record gave.
class AvcCInfo {
public:
    AvcCInfo() = default;
    AvcCInfo(const AvcCInfo&) = delete;
    AvcCInfo& operator=(const AvcCInfo&) = delete;

    // Finds the tag "avcC" in [data, end) and reads the box it names: the number of bytes
    // written to out; 0 when no usable box is found (no tag, fewer than four bytes
    // before it, a size below 8 or one that runs past end); else as ParseAvcC.
    int ParseAvcCBox(const BYTE* data, const BYTE* end, BYTE* out, int outCapacity);
    // tag points at the 4-byte avcC tag; the record starts right behind it and ends at
    // recordEnd. Writes each SPS and then each PPS as 00 00 00 01 and the unit to out:
    // the number of bytes written, or -1 for a record that ends inside its fields or
    // units, units that do not fit in outCapacity bytes, or an allocation failure.
    int ParseAvcC(const BYTE* tag, const BYTE* recordEnd, BYTE* out, int outCapacity);
    // Sets nalLengthSize to 4, then writes 00 00 00 01 and the unit for each 16-bit
    // length-prefixed unit of [src, srcEnd), stopping at a unit that runs past srcEnd:
    // the number of bytes written, or -1 when the units do not fit in dstCapacity bytes.
    int LengthPrefixed16ToStartCodes(const BYTE* src, const BYTE* srcEnd, BYTE* dst,
                                     int dstCapacity);

    BYTE nalLengthSize = 0;
    BYTE configurationVersion = 0;
    BYTE AVCProfileIndication = 0;
    BYTE profile_compatibility = 0;
    BYTE AVCLevelIndication = 0;
    BYTE numOfSequenceParameterSets = 0;
    AvcCNalEntryTable sequenceParameterSets;
    BYTE numOfPictureParameterSets = 0;
    AvcCNalEntryTable pictureParameterSets;
};
