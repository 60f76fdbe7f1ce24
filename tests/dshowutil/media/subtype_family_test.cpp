/*
 * Checks GetSubtypeFamily, which sorts a GUID by the twelve bytes behind its first four: 0 for the
 * tail of the FOURCC GUIDs, 1 for the tail that spells ISOMEDIATYPE, 2 for other tails. One test
 * spells the bytes out and turns them into GUIDs with FromBytes; the other passes GUID constants.
 * Both walk a table and print the row's name on a mismatch.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "dshowutil/media/subtype_family.h"
#include "platform/dshow_guids.h"

namespace {

// A GUID from its sixteen bytes as they lie in memory.
GUID FromBytes(const BYTE (&bytes)[16]) {
    // Data1 to Data3 lie little-endian in memory, so 'h' 'v' 'c' '1' becomes Data1 0x31637668.
    GUID g;
    std::memcpy(&g, bytes, sizeof(g));
    return g;
}

TEST(SubtypeFamilyTest, H265Subtypes) {
    // FOURCC GUIDs: the FOURCC's bytes, then 00 00 10 00 80 00 00 AA 00 38 9B 71
    // (Data2 0x0000, Data3 0x0010, Data4 80 00 00 AA 00 38 9B 71).
#define VT_FOURCC_BYTES(a, b, c, d) \
    { a, b, c, d, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71 }
    // "ISOMEDIATYPE" forms: the FOURCC's bytes, then the twelve ASCII characters.
#define VT_ISO_BYTES(a, b, c, d) \
    { a, b, c, d, 'I', 'S', 'O', 'M', 'E', 'D', 'I', 'A', 'T', 'Y', 'P', 'E' }
    struct Case {
        const char* name;
        BYTE bytes[16];
        int family;
    };
    // The last two rows differ from a known tail in the final byte alone, 0x72 for 0x71 and F for
    // E, so a comparison that stops short of it would give 0 or 1.
    const Case kCases[] = {
        {"MEDIASUBTYPE_h265", VT_FOURCC_BYTES('h', '2', '6', '5'), 0},
        {"MEDIASUBTYPE_H265", VT_FOURCC_BYTES('H', '2', '6', '5'), 0},
        {"hvc1", VT_FOURCC_BYTES('h', 'v', 'c', '1'), 0},
        {"HVC1", VT_FOURCC_BYTES('H', 'V', 'C', '1'), 0},
        {"hev1", VT_FOURCC_BYTES('h', 'e', 'v', '1'), 0},
        {"HEV1", VT_FOURCC_BYTES('H', 'E', 'V', '1'), 0},
        {"ISOMEDIATYPE_hvc1", VT_ISO_BYTES('h', 'v', 'c', '1'), 1},
        {"ISOMEDIATYPE_HVC1", VT_ISO_BYTES('H', 'V', 'C', '1'), 1},
        {"ISOMEDIATYPE_hev1", VT_ISO_BYTES('h', 'e', 'v', '1'), 1},
        {"ISOMEDIATYPE_HEV1", VT_ISO_BYTES('H', 'E', 'V', '1'), 1},
        {"one byte off the base GUID",
         {'h', 'v', 'c', '1', 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B,
          0x72},
         2},
        {"ISOMEDIATYPF",
         {'h', 'v', 'c', '1', 'I', 'S', 'O', 'M', 'E', 'D', 'I', 'A', 'T', 'Y', 'P', 'F'},
         2},
    };
#undef VT_FOURCC_BYTES
#undef VT_ISO_BYTES
    for (const Case& c : kCases) {
        EXPECT_EQ(c.family, GetSubtypeFamily(FromBytes(c.bytes))) << c.name;
    }
}

TEST(SubtypeFamilyTest, PublishedGuids) {
    struct Case {
        const char* name;
        GUID guid;
        int family;
    };
    // MEDIATYPE_Video is a major type and still falls in family 0, because the tail decides and
    // not the GUID's role.
    const Case kCases[] = {
        {"MEDIASUBTYPE_YUY2", MEDIASUBTYPE_YUY2, 0},
        {"MEDIATYPE_Video ('vids')", MEDIATYPE_Video, 0},
        {"FORMAT_VideoInfo", FORMAT_VideoInfo, 2},
        {"MEDIASUBTYPE_RGB24", MEDIASUBTYPE_RGB24, 2},
        {"GUID_NULL", GUID_NULL, 2},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(c.family, GetSubtypeFamily(c.guid)) << c.name;
    }
}

}  // namespace
