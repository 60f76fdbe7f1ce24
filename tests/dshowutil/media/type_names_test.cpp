/*
 * Checks the functions that turn GUIDs into display text, and the builder of timestamped names. A
 * lookup gives the table's name if the table holds the GUID and the braced hexadecimal text
 * otherwise; GetCompressionName depends on the FOURCC tail as well. Text that GuidToText formats
 * lies in shared buffers that later calls reuse, while FormatGuid and FormatTimestampedName write
 * to a buffer of the caller.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "dshowutil/media/guid_text.h"
#include "dshowutil/system/timestamped_name.h"
#include "dshowutil/media/type_names.h"
#include "platform/dshow_guids.h"

namespace {

const GUID kOther = {0x01234567, 0x89AB, 0xCDEF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
const GUID kTimeFormatFrame = {
    0x7B785570, 0x8C82, 0x11CF, {0xBC, 0x0C, 0x00, 0xAA, 0x00, 0xAC, 0x74, 0xF6}};
// Differs from kTimeFormatFrame in the low byte of Data1 alone, 0x74 for 0x70.
const GUID kTimeFormatMediaTime = {
    0x7B785574, 0x8C82, 0x11CF, {0xBC, 0x0C, 0x00, 0xAA, 0x00, 0xAC, 0x74, 0xF6}};
const GUID kMediaTypeStream = {
    0xE436EB83, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};

TEST(TypeNamesTest, Tables) {
    struct Case {
        const char* name;
        const char* (*fn)(const GUID*);
        const GUID* guid;
        const char* text;
    };
    // GUID_NULL reads "GUID_NULL" as a major type and "None" as a time format, since each function
    // has names of its own. GuidToText names the UDP stream subtype but prints RGB24 as digits:
    // having a constant does not mean having a name there.
    const Case kCases[] = {
        {"format VideoInfo2", GetFormatTypeName, &FORMAT_VideoInfo2, "FORMAT_VideoInfo2"},
        {"format MPEG2Video", GetFormatTypeName, &FORMAT_MPEG2Video, "FORMAT_MPEG2Video"},
        {"format grey video", GetFormatTypeName, &FORMAT_VGRYVideoInfo, "FORMAT_VGRYVideoInfo"},
        {"format outside the table", GetFormatTypeName, &kOther,
         "{01234567-89AB-CDEF-0123-456789ABCDEF}"},
        {"major Video", GetMajorTypeName, &MEDIATYPE_Video, "MEDIATYPE_Video"},
        {"major Audio", GetMajorTypeName, &MEDIATYPE_Audio, "MEDIATYPE_Audio"},
        {"major Stream", GetMajorTypeName, &kMediaTypeStream, "MEDIATYPE_Stream"},
        {"major VMRT", GetMajorTypeName, &MEDIATYPE_VMRT, "MEDIATYPE_VMRT"},
        {"major GUID_NULL", GetMajorTypeName, &GUID_NULL, "GUID_NULL"},
        {"time null pointer", GetTimeFormatName, nullptr, "(NULL)"},
        {"time GUID_NULL", GetTimeFormatName, &GUID_NULL, "None"},
        {"time media time", GetTimeFormatName, &kTimeFormatMediaTime, "Time"},
        {"time frame", GetTimeFormatName, &kTimeFormatFrame, "Frame"},
        {"time absolute", GetTimeFormatName, &TIME_FORMAT_ABSOLUTE, "Absolute time"},
        {"time outside the table", GetTimeFormatName, &kOther,
         "{01234567-89AB-CDEF-0123-456789ABCDEF}"},
        {"guid UDP stream", GuidToText, &MEDIASUBTYPE_UDPStream, "MEDIASUBTYPE_UDPStream"},
        {"guid RGB24", GuidToText, &MEDIASUBTYPE_RGB24, "{E436EB7D-524F-11CE-9F53-0020AF0BA770}"},
    };
    for (const Case& c : kCases) {
        EXPECT_STREQ(c.text, c.fn(c.guid)) << c.name;
    }
}

TEST(TypeNamesTest, CompressionNames) {
    const GUID kFamilyWithDifferentTail = {
        0x32595559, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x72}};
    struct Case {
        const char* name;
        GUID guid;
        const char* text;
    };
    // Data1's bytes are read low byte first up to the first zero and right-aligned in four
    // columns: 0x00005659 is 59 56 00 00, so YV with two spaces in front. Codes 0, 3 and 5 have
    // names that replace the hexadecimal form; 6 has none.
    const Case kCases[] = {
        {"code 0", VtFourccGuid(0), "RGB"},
        {"code 3", VtFourccGuid(3), "BITFIELDS"},
        {"code 5", VtFourccGuid(5), "PNG"},
        {"YUY2", MEDIASUBTYPE_YUY2, "0x32595559 (YUY2)"},
        {"code 6 has no name", VtFourccGuid(6), "0x00000006 (   \x06)"},
        {"two characters, padded", VtFourccGuid(VtFourcc('Y', 'V', 0, 0)), "0x00005659 (  YV)"},
        {"not of the FOURCC family", kFamilyWithDifferentTail,
         "{32595559-0000-0010-8000-00AA00389B72}"},
    };
    for (const Case& c : kCases) {
        EXPECT_STREQ(c.text, GetCompressionName(&c.guid)) << c.name;
    }
}

TEST(TypeNamesTest, RotatingBuffersAndTests) {
    GUID guids[5];
    const char* texts[5];
    for (int i = 0; i < 5; ++i) {
        guids[i] = kOther;
        guids[i].Data1 = (DWORD)i + 1;
        texts[i] = GuidToText(&guids[i]);
    }
    // Four buffers take turns, so the fifth call writes over the first text; a pointer from
    // GuidToText keeps its text through the next three calls.
    EXPECT_EQ(texts[0], texts[4]);
    std::set<const char*> distinct(texts, texts + 4);
    EXPECT_EQ(4u, distinct.size());
    EXPECT_STREQ("{00000002-89AB-CDEF-0123-456789ABCDEF}", texts[1]);

    char dst[kGuidTextSize];
    // 32 digits, 4 hyphens and 2 braces; the terminator is not counted.
    EXPECT_EQ(38, FormatGuid(dst, &kOther));
    EXPECT_STREQ("{01234567-89AB-CDEF-0123-456789ABCDEF}", dst);

    // A null pointer counts as a null GUID here, while GuidEquals below does not take it as equal
    // to kOther.
    EXPECT_TRUE(IsNullGuid(nullptr));
    EXPECT_TRUE(IsNullGuid(&GUID_NULL));
    EXPECT_FALSE(IsNullGuid(&kOther));
    GUID copy = kOther;
    EXPECT_TRUE(GuidEquals(&copy, &kOther));
    copy.Data4[7] ^= 1;
    EXPECT_FALSE(GuidEquals(&copy, &kOther));
    EXPECT_FALSE(GuidEquals(nullptr, &kOther));
}

TEST(TypeNamesTest, TimestampedNameIsBounded) {
    char name[kTimestampedNameSize];
    FormatTimestampedName(name, sizeof(name), "cap_", ".avi", 9, 5, 7, 42);
    EXPECT_STREQ("cap_09_05_07_042.avi", name);
    // 250 + 12 + 4 characters do not fit 259: the name is cut and terminated.
    std::string prefix(250, 'p');
    // Wipes out the shorter name and its terminator, so the end found at 259 comes from the next
    // call.
    std::memset(name, 'x', sizeof(name));
    FormatTimestampedName(name, sizeof(name), prefix.c_str(), ".avi", 23, 59, 59, 999);
    EXPECT_EQ(259u, std::strlen(name));
    EXPECT_EQ(prefix + "23_59_59", std::string(name, 258));
    char tiny[5];
    FormatTimestampedName(tiny, sizeof(tiny), "cap_", ".avi", 9, 5, 7, 42);
    EXPECT_STREQ("cap_", tiny);
    // Null prefix and suffix act as empty text: the name would be 09_05_07_042, and four
    // characters with the terminator fill the 5 bytes.
    FormatTimestampedName(tiny, sizeof(tiny), nullptr, nullptr, 9, 5, 7, 42);
    EXPECT_STREQ("09_0", tiny);
}

}  // namespace
