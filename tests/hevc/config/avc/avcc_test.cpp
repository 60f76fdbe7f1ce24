// The H.264 helpers: NAL form detection, the searches, avcC building and reading, and the
// 16-bit length-prefix conversion. Every input sits in a heap block of exactly its size.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/annexb_units.h"
#include "common/length_prefixed_units.h"
#include "hevc/config/avc/avcc_info.h"
#include "hevc/config/avc/avcc_record.h"
#include "hevc/config/avc/nal_form.h"
#include "hevc/config_test_support.h"
#include "hevc/syntax/alloc_failure_hook.h"
#include "hevc/syntax/heap_array.h"

namespace {

using namespace hevc_test;

// H.264 units (ITU-T H.264 7.3.2.1.1, 7.3.2.2): an SPS of Baseline (66) level 3.0 (30),
// another of High (100) level 4.0, and two PPSs.
const Bytes kSps = {0x67, 0x42, 0x00, 0x1E, 0x95, 0xA0};
// The type is the low five bits of the first byte: 0x67 & 0x1F = 7 for an SPS, 0x68 gives 8 for a
// PPS and 0x65 gives 5. The two SPSs differ in length, 6 and 5 bytes, as do the PPSs with 4 and 3,
// so a swapped order shows in the lengths too.
const Bytes kSps2 = {0x67, 0x64, 0x00, 0x28, 0xAC};
const Bytes kPps = {0x68, 0xCE, 0x38, 0x80};
const Bytes kPps2 = {0x68, 0xCB, 0x83};
const Bytes kIdr = {0x65, 0x88, 0x84, 0x00};

Bytes StartCodes(std::initializer_list<Bytes> units) {
    return vt_test::AnnexB(units);
}

Bytes Prefixed16(std::initializer_list<Bytes> units) {
    return vt_test::LengthPrefixed(units, 2);
}

struct FormCase {
    const char* name;
    Bytes data;
    int form;
};

// The 16-bit form is accepted when the chain of lengths ends exactly at the end: 2 + 5 + 2 + 2 =
// 11 bytes. A second length of 3 would end at 12. Four zero bytes would also make a chain, two
// empty entries, yet must give none, and three bytes are too few even when they are a start code.
const FormCase kFormCases[] = {
    {"00 00 00 01 67 ...: start codes", {0x00, 0x00, 0x00, 0x01, 0x67, 0x42}, kNalFormStartCodes},
    {"00 00 01 ...: start codes", {0x00, 0x00, 0x01, 0x67, 0x42}, kNalFormStartCodes},
    {"00 00 02 ...: none", {0x00, 0x00, 0x02, 0x67, 0x42}, kNalFormNone},
    {"00 05 + five bytes + 00 02 + two bytes: 16-bit lengths",
     {0x00, 0x05, 1, 2, 3, 4, 5, 0x00, 0x02, 6, 7},
     kNalFormLengthPrefixed16},
    {"the same with a second length of 3: none",
     {0x00, 0x05, 1, 2, 3, 4, 5, 0x00, 0x03, 6, 7},
     kNalFormNone},
    {"a first length past the end: none", {0x01, 0x00, 1, 2, 3, 4}, kNalFormNone},
    {"\"avcC\" anywhere: a record",
     {0x00, 0x00, 0x00, 0x0F, 'a', 'v', 'c', 'C', 0x01},
     kNalFormAvcC},
    {"three bytes: none", {0x00, 0x00, 0x01}, kNalFormNone},
    {"00 00 00 00: none", {0x00, 0x00, 0x00, 0x00}, kNalFormNone},
    {"empty: none", {}, kNalFormNone},
};

TEST(NalForm, DetectCases) {
    for (const FormCase& c : kFormCases) {
        SCOPED_TRACE(c.name);
        // With no spare bytes behind the data, an address sanitizer can catch a read past the end.
        const ExactCopy data(c.data);
        EXPECT_EQ(c.form, DetectNalForm(data.begin(), data.size()));
    }
    EXPECT_EQ(kNalFormNone, DetectNalForm(nullptr, 10));
}

struct TrailingCase {
    const char* name;
    Bytes data;
    int offset;  // -1: null
};

// The wanted tail is the longest one that is 00, 00 00 or 00 00 01, the pieces of a start code
// that the end of the data can leave. Three zeros therefore give offset 1: a start code completed
// by the next byte would use the last two.
const TrailingCase kTrailingCases[] = {
    {"... 00 00 01: the first of the three", {0x11, 0x00, 0x00, 0x01}, 1},
    {"... 00 01: none", {0x11, 0x22, 0x00, 0x01}, -1},
    {"... 05 00: the last byte", {0x11, 0x05, 0x00}, 2},
    {"... 00 00: the first of the two", {0x11, 0x00, 0x00}, 1},
    {"... 00 00 00: the last two", {0x00, 0x00, 0x00}, 1},
    {"a single 00", {0x00}, 0},
    {"a single 01", {0x01}, -1},
    {"00 00 01 alone", {0x00, 0x00, 0x01}, 0},
};

TEST(NalForm, TrailingStartCodePrefixCases) {
    for (const TrailingCase& c : kTrailingCases) {
        SCOPED_TRACE(c.name);
        const ExactCopy data(c.data);
        const BYTE* p = FindTrailingStartCodePrefix(data.begin(), data.size());
        EXPECT_EQ(c.offset, p ? static_cast<int>(p - data.begin()) : -1);
    }
    const uint8_t byte = 0;
    // A length of 0 must give null although the pointer is valid and the byte behind it is a zero.
    EXPECT_EQ(nullptr, FindTrailingStartCodePrefix(&byte, 0));
    EXPECT_EQ(nullptr, FindTrailingStartCodePrefix(nullptr, 4));
}

struct SearchCase {
    const char* name;
    Bytes data;
    int form;
    int type;
    int offset;  // of the byte after the header byte; -1: none
    int len;
};

// Offsets for kSps and kPps: 4 + 1 = 5 with 5 bytes left of the SPS, then 4 + 6 + 4 + 1 = 15 with
// 3 left of the PPS. With 16-bit lengths the PPS is at 2 + 6 + 2 + 1 = 11. In the first
// zero-length row the following 07 would pass for an SPS header if an empty entry had one; read as
// a length, 07 00 = 1792 runs past the end and stops the search.
const SearchCase kSearchCases[] = {
    {"an SPS behind a four-byte start code ends before the next one's zero byte",
     StartCodes({kSps, kPps}), kNalFormStartCodes, kAvcNalTypeSps, 5, 5},
    {"the PPS runs to the end", StartCodes({kSps, kPps}), kNalFormStartCodes, kAvcNalTypePps, 15,
     3},
    {"three-byte start codes", Cat({{0x00, 0x00, 0x01}, kSps, {0x00, 0x00, 0x01}, kPps}),
     kNalFormStartCodes, kAvcNalTypeSps, 4, 5},
    {"no unit of the type", StartCodes({kSps, kIdr}), kNalFormStartCodes, kAvcNalTypePps, -1, 0},
    {"a start code that ends the data has no header byte",
     {0xAA, 0xBB, 0xCC, 0x00, 0x00, 0x01},
     kNalFormStartCodes,
     kAvcNalTypeSps,
     -1,
     0},
    {"a header byte that ends the data: a unit of 0 bytes after it",
     {0xAA, 0xBB, 0x00, 0x00, 0x01, 0x67},
     kNalFormStartCodes,
     kAvcNalTypeSps,
     6,
     0},
    {"16-bit lengths", Prefixed16({kSps, kPps}), kNalFormLengthPrefixed16, kAvcNalTypePps, 11, 3},
    {"a zero-length entry is no unit", Cat({{0x00, 0x00}, {0x07, 0x00, 0x01, 0x02}}),
     kNalFormLengthPrefixed16, kAvcNalTypeSps, -1, 0},
    {"a zero-length entry is passed over", Cat({{0x00, 0x00}, Prefixed16({kSps})}),
     kNalFormLengthPrefixed16, kAvcNalTypeSps, 5, 5},
    {"an entry past the end ends the search", Cat({Be16(100), kSps, Prefixed16({kPps})}),
     kNalFormLengthPrefixed16, kAvcNalTypePps, -1, 0},
};

TEST(NalForm, SearchCases) {
    for (const SearchCase& c : kSearchCases) {
        SCOPED_TRACE(c.name);
        const ExactCopy data(c.data);
        const NalScanContext scan{data.begin(), data.end(), c.form};
        // A value no row expects, so a search that finds a unit but leaves the length unset fails
        // the check.
        int len = -7;
        const BYTE* p = scan.FindAvcNalOfType(data.begin(), c.type, &len);
        EXPECT_EQ(c.offset, p ? static_cast<int>(p - data.begin()) : -1);
        if (p) {
            EXPECT_EQ(c.len, len);
        }
    }
}

TEST(NalForm, FindStartCodeStaysInTheRange) {
    // Bytes 1 to 3 hold the one whole start code; the zeros at 5 and 6 would need a third byte
    // from behind the block.
    const ExactCopy data(Bytes{0x11, 0x00, 0x00, 0x01, 0x22, 0x00, 0x00});
    const NalScanContext scan{data.begin(), data.end(), kNalFormStartCodes};
    EXPECT_EQ(data.begin() + 1, scan.FindStartCode(data.begin()));
    EXPECT_EQ(nullptr, scan.FindStartCode(data.begin() + 2));  // 00 00 at the end is cut
    EXPECT_EQ(nullptr, scan.FindStartCode(data.end()));
}

struct EntryCase {
    const char* name;
    // Counts the bytes after the header byte, so the unit has one more, and the two-byte length
    // field brings the total written to lenMinus1 + 3.
    int lenMinus1;
    int room;
    int result;  // lenMinus1 + 3, or -1
};

// The limit is the 16-bit length field: 65534 + 1 = 65535 still fits, 65536 would be stored as 0.
// Room is checked for the whole entry, so 2 + 3 = 5 bytes are refused when 4 are left.
const EntryCase kEntryCases[] = {
    {"three bytes", 2, 5, 5},
    {"65535 bytes, the longest a length field holds", 65534, 65537, 65537},
    {"65536 bytes do not fit the length field", 65535, 70000, -1},
    {"a unit of 0 bytes has no header byte", -1, 10, -1},
    {"one byte short of room", 2, 4, -1},
};

TEST(AvcCEntry, WriteCases) {
    const Bytes unit(70000, 0x5A);
    for (const EntryCase& c : kEntryCases) {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> out(static_cast<size_t>(c.room));
        BYTE* p = out.data();
        EXPECT_EQ(c.result,
                  WriteAvcCNalEntry(&p, out.data() + out.size(), unit.data(), c.lenMinus1));
        // The write position moves by exactly the bytes written, and stays where it was after a
        // refusal.
        EXPECT_EQ(c.result < 0 ? 0 : c.result, p - out.data());
        if (c.result > 0) {
            EXPECT_EQ(Be16(static_cast<size_t>(c.lenMinus1 + 1)),
                      Bytes(out.begin(), out.begin() + 2));
        }
    }
}

// The record as ISO/IEC 14496-15 5.3.3.1 lays it out, inside its box.
Bytes AvcCBox(const Bytes& sps0, std::initializer_list<Bytes> spss,
              std::initializer_list<Bytes> ppss) {
    // The profile, compatibility and level bytes come from the SPS itself, so sps0 needs at least
    // four bytes. 0xFF is six reserved one bits and a length size minus one of 3, meaning 4-byte
    // lengths; 0xE0 is three reserved bits above the 5-bit SPS count.
    Bytes body = {'a',     'v',     'c',     'C',  0x01,
                  sps0[1], sps0[2], sps0[3], 0xFF, static_cast<uint8_t>(0xE0 | spss.size())};
    for (const Bytes& s : spss)
        body = Cat({body, Be16(s.size()), s});
    body.push_back(static_cast<uint8_t>(ppss.size()));
    for (const Bytes& p : ppss)
        body = Cat({body, Be16(p.size()), p});
    // The box size includes its own four bytes. One kSps and one kPps give a body of 10 + 8 + 1 +
    // 6 = 25, so the size is 29.
    const size_t size = body.size() + 4;
    return Cat({{static_cast<uint8_t>(size >> 24), static_cast<uint8_t>(size >> 16),
                 static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size)},
                body});
}

Bytes ManyUnits(const Bytes& unit, int count) {
    Bytes out;
    for (int i = 0; i < count; ++i)
        out = Cat({out, {0x00, 0x00, 0x00, 0x01}, unit});
    return out;
}

struct MakeCase {
    const char* name;
    Bytes data;
    bool made;
    // Left empty for rows that are made but too long to spell out; those have their count fields
    // checked instead.
    Bytes record;
};

std::vector<MakeCase> MakeCases() {
    Bytes longSps = kSps;
    longSps.resize(65536, 0x5A);  // 65536 bytes with the header byte
    // Keeps the first bytes of kSps, which is why its expected record can still take profile and
    // level from kSps. 65535 is the largest length a 16-bit field holds.
    Bytes longestSps = kSps;
    longestSps.resize(65535, 0x5A);
    // The refusals follow from the record's layout: it needs an SPS and a PPS here, the SPS must
    // have three bytes after its header for profile, compatibility and level, unit lengths are
    // 16-bit, and the counts have 5 bits for SPSs (31) and 8 for PPSs (255).
    return {
        {"start codes: one SPS and one PPS", StartCodes({kSps, kPps, kIdr}), true,
         AvcCBox(kSps, {kSps}, {kPps})},
        {"two SPSs and one PPS: count byte E2", StartCodes({kSps, kSps2, kPps}), true,
         AvcCBox(kSps, {kSps, kSps2}, {kPps})},
        {"two PPSs", StartCodes({kSps, kPps, kIdr, kPps2}), true,
         AvcCBox(kSps, {kSps}, {kPps, kPps2})},
        {"16-bit lengths", Prefixed16({kSps, kPps, kIdr}), true, AvcCBox(kSps, {kSps}, {kPps})},
        {"no PPS", StartCodes({kSps, kIdr}), false, {}},
        {"no SPS", StartCodes({kPps, kIdr}), false, {}},
        {"an SPS with two bytes after its header",
         StartCodes({{0x67, 0x42, 0x00}, kPps}),
         false,
         {}},
        {"an SPS of 65536 bytes", StartCodes({longSps, kPps}), false, {}},
        {"an SPS of 65535 bytes", StartCodes({longestSps, kPps}), true,
         AvcCBox(kSps, {longestSps}, {kPps})},
        {"31 SPSs fill the 5-bit count", Cat({ManyUnits(kSps, 31), StartCodes({kPps})}), true, {}},
        {"32 SPSs do not", Cat({ManyUnits(kSps, 32), StartCodes({kPps})}), false, {}},
        {"255 PPSs fill the count byte", Cat({StartCodes({kSps}), ManyUnits(kPps, 255)}), true, {}},
        {"256 PPSs do not", Cat({StartCodes({kSps}), ManyUnits(kPps, 256)}), false, {}},
        {"9 bytes without units", Bytes(9, 0x11), false, {}},
    };
}

TEST(AvcCRecord, MakeCases) {
    for (const MakeCase& c : MakeCases()) {
        SCOPED_TRACE(c.name);
        const ExactCopy data(c.data);
        AvcCRecordBuilder builder;
        ASSERT_EQ(c.made, builder.MakeAvcCRecord(data.begin(), data.size()));
        if (!c.made) {
            EXPECT_EQ(nullptr, builder.m_pRecord);
            EXPECT_EQ(0, builder.m_nRecordSize);
            continue;
        }
        const Bytes got(builder.m_pRecord.get(), builder.m_pRecord.get() + builder.m_nRecordSize);
        if (!c.record.empty()) {
            EXPECT_EQ(c.record, got);
        } else {
            // The count fields at their full values: 0xE0 | 31, and 255.
            ASSERT_GT(got.size(), 14u);
            // Byte 13 is the SPS count: 4 bytes of size, 4 of tag and 5 fixed ones precede it.
            // 0xE0 | 31 = 0xFF, and byte 14 is the high byte of the first SPS length, 0 for 6
            // bytes.
            const bool manySps = got[13] == 0xFF && got[14] == 0x00;
            // With one SPS of 6 bytes the PPS count lies at 14 + 2 + 6 = 22.
            const bool manyPps = got[13] == 0xE1 && got[14 + 2 + kSps.size()] == 0xFF;
            EXPECT_TRUE(manySps || manyPps);
        }
    }
}

TEST(AvcCRecord, ShortInputKeepsThePreviousRecord) {
    const ExactCopy good(StartCodes({kSps, kPps}));
    AvcCRecordBuilder builder;
    ASSERT_TRUE(builder.MakeAvcCRecord(good.begin(), good.size()));
    const Bytes before(builder.m_pRecord.get(), builder.m_pRecord.get() + builder.m_nRecordSize);
    // Too little input, like a null pointer, is refused with the earlier record kept, so a false
    // result does not mean that the builder is empty.
    const ExactCopy eight(Bytes(8, 0x00));
    EXPECT_FALSE(builder.MakeAvcCRecord(eight.begin(), eight.size()));
    EXPECT_FALSE(builder.MakeAvcCRecord(nullptr, 100));
    EXPECT_EQ(before,
              Bytes(builder.m_pRecord.get(), builder.m_pRecord.get() + builder.m_nRecordSize));
}

// Answers every request with null, whatever its size, to act as exhausted memory.
void* RefuseAllocation(size_t, size_t) {
    return nullptr;
}

TEST(AvcCRecord, AllocationFailure) {
    const ExactCopy data(StartCodes({kSps, kPps}));
    AvcCRecordBuilder builder;
    const HeapArrayAllocHook previous = SetHeapArrayAllocHook(RefuseAllocation);
    const bool made = builder.MakeAvcCRecord(data.begin(), data.size());
    // The previous hook goes back before the checks, so nothing later in the run still gets null
    // from this one.
    SetHeapArrayAllocHook(previous);
    EXPECT_FALSE(made);
    EXPECT_EQ(nullptr, builder.m_pRecord);
}

// The box that MakeAvcCRecord's first case builds, written out by hand, read back.
TEST(AvcCInfoRead, BoxGivesStartCodeUnitsAndEntries) {
    const Bytes box = AvcCBox(kSps, {kSps, kSps2}, {kPps});
    // Two foreign bytes on either side: the box has to be found by its tag, and its size field has
    // to stop the read before BE EF.
    const ExactCopy data(Cat({{0xDE, 0xAD}, box, {0xBE, 0xEF}}));
    AvcCInfo info;
    std::vector<BYTE> out(64);
    const int n =
        info.ParseAvcCBox(data.begin(), data.end(), out.data(), static_cast<int>(out.size()));
    const Bytes expected = StartCodes({kSps, kSps2, kPps});
    ASSERT_EQ(static_cast<int>(expected.size()), n);
    EXPECT_EQ(expected, Bytes(out.begin(), out.begin() + n));
    EXPECT_EQ(1, info.configurationVersion);
    EXPECT_EQ(0x42, info.AVCProfileIndication);
    EXPECT_EQ(0x00, info.profile_compatibility);
    EXPECT_EQ(0x1E, info.AVCLevelIndication);
    // From the low two bits of 0xFF: 3 + 1 = 4.
    EXPECT_EQ(4, info.nalLengthSize);
    ASSERT_EQ(2, info.numOfSequenceParameterSets);
    ASSERT_EQ(1, info.numOfPictureParameterSets);
    EXPECT_EQ(kSps2.size(), info.sequenceParameterSets[1]->length);
    EXPECT_EQ(kSps2, Bytes(info.sequenceParameterSets[1]->unit,
                           info.sequenceParameterSets[1]->unit + kSps2.size()));
    EXPECT_EQ((Bytes{0, 0, 0, 1}), Bytes(info.pictureParameterSets[0]->startCode,
                                         info.pictureParameterSets[0]->startCode + 4));
    // A second read releases the first one's entries (LeakSanitizer would see them).
    const ExactCopy single(AvcCBox(kSps, {kSps}, {kPps}));
    EXPECT_GT(info.ParseAvcCBox(single.begin(), single.end(), out.data(), 64), 0);
    EXPECT_EQ(1, info.numOfSequenceParameterSets);
}

// Rewrites just the big-endian size field and keeps the other bytes, so a box can claim more or
// less than it has. It needs at least four bytes.
Bytes WithSize(Bytes box, uint32_t size) {
    box[0] = static_cast<uint8_t>(size >> 24);
    box[1] = static_cast<uint8_t>(size >> 16);
    box[2] = static_cast<uint8_t>(size >> 8);
    box[3] = static_cast<uint8_t>(size);
    return box;
}

struct BoxCase {
    const char* name;
    Bytes data;
    int capacity;
    // 0 means no usable box was found, -1 that the box's record is cut short or the output lacks
    // room, and a positive value is the number of bytes written.
    int result;
};

std::vector<BoxCase> BoxCases() {
    const Bytes box = AvcCBox(kSps, {kSps}, {kPps});
    const int units = static_cast<int>(StartCodes({kSps, kPps}).size());
    const Bytes shortPpsCount(box.begin(), box.begin() + 10 + 2 + static_cast<long>(kSps.size()));
    // Sizes below 8 cannot cover the size field and the tag, so they count as no box. From 8 on
    // the record is read: 13 leaves 5 of the 6 fixed bytes, 16 leaves the SPS length with none of
    // the SPS behind it.
    return {
        {"a whole box with exactly enough room", box, units, units},
        {"one byte less room", box, units - 1, -1},
        {"no room at all", box, 0, -1},
        {"no tag", Bytes(20, 0x11), 64, 0},
        {"a tag with fewer than four bytes before it", Bytes(box.begin() + 1, box.end()), 64, 0},
        {"a box past the end of the data", Bytes(box.begin(), box.end() - 1), 64, 0},
        {"box size 0", WithSize(box, 0), 64, 0},
        {"box size 7", WithSize(box, 7), 64, 0},
        {"box size 8: a record of no bytes", WithSize(box, 8), 64, -1},
        {"a record cut inside its six fixed bytes", WithSize(box, 13), 64, -1},
        {"an SPS length past the record", WithSize(box, 16), 64, -1},
        {"the PPS count byte missing",
         WithSize(shortPpsCount, static_cast<uint32_t>(shortPpsCount.size())), 64, -1},
    };
}

TEST(AvcCInfoRead, BoxCases) {
    for (const BoxCase& c : BoxCases()) {
        SCOPED_TRACE(c.name);
        const ExactCopy data(c.data);
        // The extra byte keeps the vector non-empty when capacity is 0; that row passes a null
        // output.
        std::vector<BYTE> out(static_cast<size_t>(c.capacity) + 1);
        AvcCInfo info;
        EXPECT_EQ(c.result, info.ParseAvcCBox(data.begin(), data.end(),
                                              c.capacity ? out.data() : nullptr, c.capacity));
    }
}

// Every record length short of the whole, the box's size matching the cut, and the
// output exactly as large as the whole record needs.
TEST(AvcCInfoRead, EveryCutRecordFails) {
    const Bytes box = AvcCBox(kSps, {kSps, kSps2}, {kPps, kPps2});
    const int units = static_cast<int>(StartCodes({kSps, kSps2, kPps, kPps2}).size());
    // Starts at 8 because a smaller size counts as no box and would answer 0. The whole box has 41
    // bytes, so cuts of 8 to 40 are tried.
    for (size_t n = 8; n < box.size(); ++n) {
        SCOPED_TRACE("box of " + std::to_string(n) + " bytes");
        const ExactCopy data(
            WithSize(Bytes(box.begin(), box.begin() + n), static_cast<uint32_t>(n)));
        const ExactCopy out(Bytes(static_cast<size_t>(units), 0));
        AvcCInfo info;
        EXPECT_EQ(-1, info.ParseAvcCBox(data.begin(), data.end(), const_cast<BYTE*>(out.begin()),
                                        out.size()));
    }
}

TEST(AvcCInfoRead, AllocationFailure) {
    const ExactCopy data(AvcCBox(kSps, {kSps}, {kPps}));
    std::vector<BYTE> out(64);
    AvcCInfo info;
    const HeapArrayAllocHook previous = SetHeapArrayAllocHook(RefuseAllocation);
    const int n = info.ParseAvcCBox(data.begin(), data.end(), out.data(), 64);
    SetHeapArrayAllocHook(previous);
    EXPECT_EQ(-1, n);
}

struct ConvertCase {
    const char* name;
    Bytes src;
    int capacity;
    int result;
    Bytes dst;
};

std::vector<ConvertCase> ConvertCases() {
    const Bytes two = StartCodes({kSps, kPps});
    // A unit whose length runs past the source is dropped and what was written before it stays: 4
    // + 6 = 10 bytes, not an error. Too little output room is one, giving -1. An empty unit still
    // gets its start code here, whereas the type search above passes over it.
    return {
        {"two units", Prefixed16({kSps, kPps}), 64, static_cast<int>(two.size()), two},
        {"exactly enough room", Prefixed16({kSps, kPps}), static_cast<int>(two.size()),
         static_cast<int>(two.size()), two},
        {"one byte less room", Prefixed16({kSps, kPps}), static_cast<int>(two.size()) - 1, -1, {}},
        {"a unit past the end ends the loop", Cat({Prefixed16({kSps}), Be16(9), kPps}), 64, 10,
         StartCodes({kSps})},
        {"a zero-length unit is a start code alone", Be16(0), 64, 4, {0x00, 0x00, 0x00, 0x01}},
        {"one byte: nothing", {0x00}, 64, 0, {}},
        {"empty: nothing", {}, 64, 0, {}},
    };
}

TEST(AvcCInfoConvert, Cases) {
    for (const ConvertCase& c : ConvertCases()) {
        SCOPED_TRACE(c.name);
        const ExactCopy src(c.src);
        const ExactCopy dstBlock(Bytes(static_cast<size_t>(c.capacity), 0xCC));
        BYTE* dst = const_cast<BYTE*>(dstBlock.begin());
        AvcCInfo info;
        const int n = info.LengthPrefixed16ToStartCodes(src.begin(), src.end(), dst, c.capacity);
        EXPECT_EQ(c.result, n);
        // The input uses 2-byte lengths, yet nalLengthSize reads 4 after the call, also when the
        // output was too small or the input empty.
        EXPECT_EQ(4, info.nalLengthSize);
        if (n > 0) {
            EXPECT_EQ(c.dst, Bytes(dst, dst + n));
        }
    }
}

// Released tables are checked by the sanitizers: a slot freed twice or an entry left
// behind fails the run.
TEST(AvcCNalEntryTable, OwnsItsEntries) {
    FreeNalEntryArray(nullptr, 5);
    AvcCNalEntry** entries = static_cast<AvcCNalEntry**>(AllocHeapArray(3, sizeof(AvcCNalEntry*)));
    ASSERT_NE(nullptr, entries);
    // Four bytes of unit data follow the entry in the same block. Slots 0 and 2 are null without
    // being set, so the test relies on AllocHeapArray returning zeroed memory.
    entries[1] = static_cast<AvcCNalEntry*>(AllocHeapArray(sizeof(AvcCNalEntry) + 4, 1));
    FreeNalEntryArray(entries, 3);  // entries 0 and 2 are null

    AvcCNalEntryTable table;
    // Zero entries is a success with no array, so a null get() alone does not mean failure.
    EXPECT_TRUE(table.Allocate(0));
    EXPECT_EQ(nullptr, table.get());
    ASSERT_TRUE(table.Allocate(3));
    ASSERT_EQ(3, table.size());
    const AvcCNalEntry* entry = table.Fill(1, kPps.data(), static_cast<uint16_t>(kPps.size()));
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ(entry, table[1]);
    EXPECT_EQ(kPps.size(), entry->length);
    EXPECT_EQ((Bytes{0, 0, 0, 1}), Bytes(entry->startCode, entry->startCode + 4));
    EXPECT_EQ(kPps, Bytes(entry->unit, entry->unit + kPps.size()));
    EXPECT_EQ(nullptr, table[0]);
    EXPECT_EQ(nullptr, table.Fill(1, kSps.data(), 2));  // a filled slot stays as it is
    EXPECT_EQ(nullptr, table.Fill(3, kSps.data(), 2));  // past the end
    EXPECT_EQ(nullptr, table.Fill(-1, kSps.data(), 2));
    EXPECT_EQ(entry, table[1]);

    // Moving passes on the array itself: the source becomes empty, so its destructor has nothing
    // to free, and the entries keep their addresses.
    AvcCNalEntryTable moved(std::move(table));
    EXPECT_EQ(nullptr, table.get());
    EXPECT_EQ(0, table.size());
    EXPECT_EQ(entry, moved[1]);
    AvcCNalEntryTable assigned;
    ASSERT_TRUE(assigned.Allocate(1));
    ASSERT_NE(nullptr, assigned.Fill(0, kSps.data(), static_cast<uint16_t>(kSps.size())));
    assigned = std::move(moved);  // releases assigned's own entry
    EXPECT_EQ(3, assigned.size());
    EXPECT_EQ(entry, assigned[1]);
}

// Two SPSs and two PPSs make six allocations (ISO/IEC 14496-15 5.3.3.1: an array and an
// entry for each unit): each in turn fails. The parse answers -1 and keeps the entries
// read before the failure; the next parse releases them.
TEST(AvcCInfoRead, EachAllocationFailureKeepsWhatWasRead) {
    const ExactCopy data(AvcCBox(kSps, {kSps, kSps2}, {kPps, kPps2}));
    std::vector<BYTE> out(64);
    {
        AvcCInfo info;
        // With 0 the hook lets the parse succeed and counts its calls: one array and two entries
        // for the SPSs, the same for the PPSs.
        AllocFailureHook hook(0);
        EXPECT_GT(info.ParseAvcCBox(data.begin(), data.end(), out.data(), 64), 0);
        EXPECT_EQ(6, hook.Calls());
    }
    struct FailureCase {
        int failFrom;
        int spsRead;  // -1: no SPS array
        int ppsRead;  // -1: no PPS array
    };
    // Calls 1 to 3 are the SPS array and its entries, 4 to 6 the PPS ones. A failure at 3 thus
    // leaves one SPS and no PPS array; at 5 both SPSs and a PPS array whose slots are still null.
    const FailureCase cases[] = {
        {1, -1, -1}, {2, 0, -1}, {3, 1, -1}, {4, 2, -1}, {5, 2, 0}, {6, 2, 1},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE("allocation " + std::to_string(c.failFrom) + " fails");
        AvcCInfo info;
        {
            // The hook ends with this block, as the second parse below needs working allocations.
            AllocFailureHook hook(c.failFrom);
            EXPECT_EQ(-1, info.ParseAvcCBox(data.begin(), data.end(), out.data(), 64));
        }
        EXPECT_EQ(c.spsRead < 0, info.sequenceParameterSets.get() == nullptr);
        EXPECT_EQ(c.ppsRead < 0, info.pictureParameterSets.get() == nullptr);
        // The array has a slot for each unit the record counts, filled or not; slots the parse did
        // not reach must be null, so that the table can be released half filled.
        for (int i = 0; i < info.sequenceParameterSets.size(); ++i)
            EXPECT_EQ(i < c.spsRead, info.sequenceParameterSets[i] != nullptr);
        for (int i = 0; i < info.pictureParameterSets.size(); ++i)
            EXPECT_EQ(i < c.ppsRead, info.pictureParameterSets[i] != nullptr);
        if (c.spsRead > 0) {
            EXPECT_EQ(kSps, Bytes(info.sequenceParameterSets[0]->unit,
                                  info.sequenceParameterSets[0]->unit + kSps.size()));
        }
        EXPECT_GT(info.ParseAvcCBox(data.begin(), data.end(), out.data(), 64), 0);
        EXPECT_NE(nullptr, info.pictureParameterSets[1]);
    }
}

}  // namespace
