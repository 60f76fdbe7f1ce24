// The forms a buffer of H.264 NAL units comes in, and the searches over them that build
// avcC records: start codes (ITU-T H.264 B.1), 16-bit length prefixes, or an
// AVCDecoderConfigurationRecord (ISO/IEC 14496-15 5.3.3.1).
#pragma once

#include "platform/vt_platform.h"

// DetectNalForm's answers.
constexpr int kNalFormNone = 0;
constexpr int kNalFormAvcC = 1;              // the bytes "avcC" occur in the buffer
constexpr int kNalFormStartCodes = 2;        // 00 00 01 or 00 00 00 01 at the start
constexpr int kNalFormLengthPrefixed16 = 3;  // each unit behind a 16-bit big-endian length

// ITU-T H.264 Table 7-1: nal_unit_type is the low five bits of the header byte.
constexpr int kAvcNalUnitTypeMask = 0x1F;
constexpr int kAvcNalTypeSps = 7;
constexpr int kAvcNalTypePps = 8;

// ISO/IEC 14496-15 5.3.3.1: sequenceParameterSetLength and pictureParameterSetLength are
// 16 bits, so no longer unit fits an avcC entry.
constexpr int kMaxAvcCNalUnitLength = 65535;
// An entry: the 16-bit length, then the unit.
constexpr int kAvcCEntryLengthSize = 2;

// 1 an avcC record, 2 start codes, 3 16-bit length prefixes, 0 none of these. A null or
// empty buffer is 0.
int DetectNalForm(const BYTE* data, int len);

// A byte range of H.264 NAL units in a known form: kNalFormLengthPrefixed16 is walked
// entry by entry, every other form is searched for start codes.
struct NalScanContext {
    const BYTE* begin;
    const BYTE* end;  // one past the last byte
    int form;

    // The first byte of the first 00 00 01 at or after p that lies wholly before end;
    // null when there is none.
    const BYTE* FindStartCode(const BYTE* p) const;
    // The first NAL unit of the type at or after p: the position just after its header
    // byte, with *len the bytes of the unit that follow the header byte. Null when there
    // is none. A start code with no header byte before end ends the search; a
    // zero-length entry has no header byte and is passed over.
    const BYTE* FindAvcNalOfType(const BYTE* p, int type, int* len) const;
    // Writes the unit whose header byte is just before nal (len bytes after the header)
    // and then every later unit of the same type, each as an avcC entry, advancing *out;
    // adds 1 to *count for each unit after the first. False, with *out at the end of the
    // entries written so far, when a unit is longer than kMaxAvcCNalUnitLength, an entry
    // would pass outEnd, or *count would pass 255.
    bool AppendAvcCNalEntries(BYTE** out, BYTE* outEnd, const BYTE* nal, int len, int type,
                              BYTE* count) const;
};

// Writes one entry of lenMinus1 + 1 bytes from unit (length field lenMinus1 + 1) and
// advances *out: lenMinus1 + 3 bytes. -1, nothing written, when the unit length is not 1
// to kMaxAvcCNalUnitLength or the entry would pass outEnd.
int WriteAvcCNalEntry(BYTE** out, BYTE* outEnd, const BYTE* unit, int lenMinus1);

// Where a start code that the end of the buffer may have cut begins: the first of
// 00 00 01 when the buffer ends with those three bytes, else the first of 00 00 when it
// ends with two zero bytes, else the last byte when it is 00; null otherwise and for
// len 0 or less.
const BYTE* FindTrailingStartCodePrefix(const BYTE* data, int len);
