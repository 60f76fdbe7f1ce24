// The subtype GUIDs as published byte strings, and the tests that sort them.
#include <gtest/gtest.h>

#include <cstring>

#include "dshowutil/media/subtype_family.h"
#include "multimedia/dshowflt/h265/transcoder/h265_subtypes.h"

namespace {

// The FOURCC base GUID XXXXXXXX-0000-0010-8000-00AA00389B71 in memory order, and the
// ISOMEDIATYPE form: the FOURCC's four characters, then "ISOMEDIATYPE".
#define FOURCC_BYTES(a, b, c, d) \
    { a, b, c, d, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71 }
// The twelve letters after the FOURCC fill bytes 4 to 15 exactly, with no room for a terminating
// zero.
#define ISO_BYTES(a, b, c, d) \
    { a, b, c, d, 'I', 'S', 'O', 'M', 'E', 'D', 'I', 'A', 'T', 'Y', 'P', 'E' }

// One row holds a GUID's bytes and every answer expected for them. The subtype tests and the
// FOURCC tests have separate columns because they can disagree: "hvc1 with another tail" is no box
// subtype, yet its first four bytes are a box FOURCC.
struct Case {
    const char* name;
    const GUID* guid;  // null for near misses that have no constant
    unsigned char bytes[16];
    // As the rows use it: 0 for the FOURCC tail, 1 for the ISOMEDIATYPE tail, 2 for a tail that is
    // neither.
    int family;
    bool h265Subtype;
    bool boxSubtype;
    // A narrower answer than boxSubtype: each row that sets this one sets that one too.
    bool hev1Subtype;
    bool h265Fourcc;  // the FOURCC tests look at the first four bytes only
    bool boxFourcc;
};

// Each name stands in lower and upper case, since the bytes differ and both must be recognised.
// The near misses change one thing at a time: the codec, the family, the last letter (hev2) or the
// last tail byte (0x72 for 0x71).
const Case kCases[] = {
    // name, constant, bytes, family, h265, box, hev1, h265 FOURCC, box FOURCC
    {"MEDIASUBTYPE_h265", &MEDIASUBTYPE_h265, FOURCC_BYTES('h', '2', '6', '5'), 0, true, false,
     false, true, false},
    {"MEDIASUBTYPE_H265", &MEDIASUBTYPE_H265, FOURCC_BYTES('H', '2', '6', '5'), 0, true, false,
     false, true, false},
    {"MEDIASUBTYPE_hvc1", &MEDIASUBTYPE_hvc1, FOURCC_BYTES('h', 'v', 'c', '1'), 0, false, true,
     false, false, true},
    {"MEDIASUBTYPE_HVC1", &MEDIASUBTYPE_HVC1, FOURCC_BYTES('H', 'V', 'C', '1'), 0, false, true,
     false, false, true},
    {"MEDIASUBTYPE_hev1", &MEDIASUBTYPE_hev1, FOURCC_BYTES('h', 'e', 'v', '1'), 0, false, true,
     true, false, true},
    {"MEDIASUBTYPE_HEV1", &MEDIASUBTYPE_HEV1, FOURCC_BYTES('H', 'E', 'V', '1'), 0, false, true,
     true, false, true},
    {"ISOMEDIATYPE_hvc1", &ISOMEDIATYPE_hvc1, ISO_BYTES('h', 'v', 'c', '1'), 1, false, true, false,
     false, true},
    {"ISOMEDIATYPE_HVC1", &ISOMEDIATYPE_HVC1, ISO_BYTES('H', 'V', 'C', '1'), 1, false, true, false,
     false, true},
    {"ISOMEDIATYPE_hev1", &ISOMEDIATYPE_hev1, ISO_BYTES('h', 'e', 'v', '1'), 1, false, true, true,
     false, true},
    {"ISOMEDIATYPE_HEV1", &ISOMEDIATYPE_HEV1, ISO_BYTES('H', 'E', 'V', '1'), 1, false, true, true,
     false, true},
    {"MEDIASUBTYPE_V264", &MEDIASUBTYPE_V264, FOURCC_BYTES('V', '2', '6', '4'), 0, false, false,
     false, false, false},
    {"avc1 is no H.265 subtype", nullptr, FOURCC_BYTES('a', 'v', 'c', '1'), 0, false, false, false,
     false, false},
    {"ISOMEDIATYPE avc1 is no H.265 subtype", nullptr, ISO_BYTES('a', 'v', 'c', '1'), 1, false,
     false, false, false, false},
    {"h265 of the ISOMEDIATYPE family is no Annex B subtype", nullptr,
     ISO_BYTES('h', '2', '6', '5'), 1, false, false, false, true, false},
    {"hev2", nullptr, FOURCC_BYTES('h', 'e', 'v', '2'), 0, false, false, false, false, false},
    {"hvc1 with another tail",
     nullptr,
     {'h', 'v', 'c', '1', 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x72},
     2,
     false,
     false,
     false,
     false,
     true},
};

TEST(H265Subtypes, PublishedBytesAndTests) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        GUID g;
        // The bytes are in memory order, so on little-endian Windows Data1 reads 'h', '2', '6',
        // '5' as 0x35363268, the form in which a FOURCC is held as a number.
        std::memcpy(&g, c.bytes, sizeof g);
        if (c.guid) {
            EXPECT_EQ(0, std::memcmp(c.guid, c.bytes, 16));
        }
        EXPECT_EQ(c.family, GetSubtypeFamily(g));
        // The tests get the address of a local copy, so they can pass only by comparing contents,
        // not by recognising a constant's address.
        EXPECT_EQ(c.h265Subtype, IsH265Subtype(&g));
        EXPECT_EQ(c.boxSubtype, IsBoxSubtype(&g));
        EXPECT_EQ(c.hev1Subtype, IsHev1Subtype(&g));
        // Only Data1 goes in, so the tail cannot matter: h265 with the ISOMEDIATYPE tail is
        // expected true here and false from IsH265Subtype.
        EXPECT_EQ(c.h265Fourcc, IsH265Fourcc(g.Data1));
        EXPECT_EQ(c.boxFourcc, IsBoxFourcc(g.Data1));
    }
}

TEST(H265Subtypes, NullIsNoSubtype) {
    EXPECT_FALSE(IsH265Subtype(nullptr));
    EXPECT_FALSE(IsBoxSubtype(nullptr));
    EXPECT_FALSE(IsHev1Subtype(nullptr));
}

}  // namespace
