// HvcCInfo::ParseHvcC on ffmpeg's records of every clip, on hand-made records, and on
// hostile ones; FindTag32.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/test_files.h"
#include "hevc/config/hvcc_info.h"
#include "hevc/config_test_support.h"
#include "hevc/nal/tag_search.h"
#include "platform/dshow_guids.h"

namespace {

using namespace hevc_test;

// ISO/IEC 14496-15 8.3.3.1, the fixed part: version 1, Main (profile_idc 1) tier 0 space 0,
// compatibility 0x60000000, progressive and frame-only, level 93, and the given byte 21
// (constantFrameRate, numTemporalLayers, temporalIdNested, lengthSizeMinusOne) and
// numOfArrays.
Bytes FixedPart(uint8_t byte21, uint8_t numOfArrays) {
    // Byte 12 is the level (0x5D = 93), byte 21 ends in lengthSizeMinusOne and byte 22 is the
    // array count, 23 bytes in all. Tests patch fields by these offsets.
    return {0x01, 0x01, 0x60, 0x00, 0x00, 0x00, 0x90, 0x00, 0x00, 0x00,   0x00,       0x00,
            0x5D, 0xF0, 0x00, 0xFC, 0xFD, 0xF8, 0xF8, 0x00, 0x00, byte21, numOfArrays};
}

// One array: array_completeness 1, the type, numNalus and the units.
Bytes Array(unsigned type, std::initializer_list<Bytes> units) {
    // Type 32 gives 0x80 | 32 = 0xA0, the first byte of the cut arrays spelled out by hand in
    // Cases(). Each unit follows a two-byte length, so an array of kVpsUnit alone takes 3 + 2 + 6
    // = 11 bytes.
    Bytes out =
        Cat({{static_cast<uint8_t>(0x80 | type)}, Be16(static_cast<unsigned>(units.size()))});
    for (const Bytes& u : units)
        out = Cat({out, Be16(static_cast<unsigned>(u.size())), u});
    return out;
}

// The size field counts its own eight bytes of size and type as well as the record: a 23-byte
// record gives 31.
Bytes Box(const Bytes& record) {
    return Cat({Be32(static_cast<uint32_t>(record.size() + 8)), {'h', 'v', 'c', 'C'}, record});
}

// The size is written as given, whatever the record's real length, so a case can make the two
// disagree.
Bytes BoxWithSize(uint32_t size, const Bytes& record) {
    return Cat({Be32(size), {'h', 'v', 'c', 'C'}, record});
}

// Builds the expected output. An empty unit still adds its four start code bytes, which is what
// the zero-length case compares with.
Bytes AnnexB(std::initializer_list<Bytes> units) {
    Bytes out;
    for (const Bytes& u : units)
        out = Cat({out, {0x00, 0x00, 0x00, 0x01}, u});
    return out;
}

// The type sits in bits 1 to 6 of a unit's first byte: 0x40 >> 1 = 32 for the VPS, 0x42 gives 33,
// 0x44 gives 34 and 0x4E gives 39. The Array() calls for these units pass the same numbers.
const Bytes kVpsUnit = {0x40, 0x01, 0x0C, 0x01, 0xFF, 0xFF};
const Bytes kSpsUnit = {0x42, 0x01, 0x01, 0x01, 0x60, 0x00, 0x00};
const Bytes kPpsUnit = {0x44, 0x01, 0xC1, 0x72};
const Bytes kPps2Unit = {0x44, 0x01, 0xC0, 0xF3, 0xC0};
// A user_data_unregistered SEI whose payload spells "hvcC".
const Bytes kSeiWithTag = {0x4E, 0x01, 0x05, 0x14, 'h', 'v', 'c', 'C', 0x11, 0x22, 0x80};

// One input and what ParseHvcC must make of it. parameterSets is compared on failure too, so a
// case that fails midway lists the units taken before that point.
struct Case {
    const char* name;
    Bytes data;
    HRESULT hr;
    uint8_t nalLengthSize;
    Bytes parameterSets;
};

std::vector<Case> Cases() {
    const Bytes threeArrays = Cat(
        {FixedPart(0x0F, 3), Array(32, {kVpsUnit}), Array(33, {kSpsUnit}), Array(34, {kPpsUnit})});
    const Bytes threeSets = AnnexB({kVpsUnit, kSpsUnit, kPpsUnit});
    Bytes fixed22 = FixedPart(0x0F, 0);
    fixed22.pop_back();
    // Only the last byte of kSpsUnit goes: its length field still says 7 while 6 bytes remain, and
    // the VPS unit before it is intact.
    Bytes overrun = Cat({FixedPart(0x0F, 2), Array(32, {kVpsUnit}), Array(33, {kSpsUnit})});
    overrun.pop_back();  // the SPS's length now reaches one byte past the record
    // A box size below 9 or past the data is refused as a media type. One that fits is accepted
    // and the record inside judged by itself, so size 9 gives E_FAIL. In the last case the box
    // holds 23 + 9 record bytes but the VPS array needs 11: the unit's length 6 meets 4 remaining
    // bytes, so nothing is kept.
    return {
        {"a bare 23-byte record without arrays", FixedPart(0x0F, 0), S_OK, 4, {}},
        {"22 bytes end inside the fixed part", fixed22, E_FAIL, 4, {}},
        {"lengthSizeMinusOne 0: one-byte lengths", FixedPart(0xFC, 0), S_OK, 1, {}},
        {"lengthSizeMinusOne 1: two-byte lengths", FixedPart(0xFD, 0), S_OK, 2, {}},
        {"lengthSizeMinusOne 2: three-byte lengths", FixedPart(0xFE, 0), S_OK, 3, {}},
        {"lengthSizeMinusOne 3: four-byte lengths", FixedPart(0xFF, 0), S_OK, 4, {}},
        {"VPS, SPS and PPS arrays of one unit each", threeArrays, S_OK, 4, threeSets},
        {"two units in one array", Cat({FixedPart(0x0F, 1), Array(34, {kPpsUnit, kPps2Unit})}),
         S_OK, 4, AnnexB({kPpsUnit, kPps2Unit})},
        {"an SEI array is taken like any other",
         Cat({FixedPart(0x0F, 2), Array(32, {kVpsUnit}), Array(39, {kSeiWithTag})}), S_OK, 4,
         AnnexB({kVpsUnit, kSeiWithTag})},
        {"a bare record with \"hvcC\" in an SEI unit is read as a bare record",
         Cat({FixedPart(0x0F, 4), Array(32, {kVpsUnit}), Array(33, {kSpsUnit}),
              Array(34, {kPpsUnit}), Array(39, {kSeiWithTag})}),
         S_OK, 4, AnnexB({kVpsUnit, kSpsUnit, kPpsUnit, kSeiWithTag})},
        {"a bare record whose compatibility flags spell \"hvcC\" where a box type would stand",
         [&] {
             // With these four bytes a check of the type alone would take the record for a box.
             // Its first bytes 01 01 60 00, read as a size, far exceed the 55 bytes present, yet
             // the result must be S_OK.
             Bytes r = threeArrays;
             r[4] = 'h';
             r[5] = 'v';
             r[6] = 'c';
             r[7] = 'C';
             return r;
         }(),
         S_OK, 4, threeSets},
        {"a zero-length unit is a start code alone",
         Cat({FixedPart(0x0F, 1), Array(39, {Bytes{}})}), S_OK, 4, AnnexB({Bytes{}})},
        {"a unit that overruns the record: E_FAIL, the earlier units kept", overrun, E_FAIL, 4,
         AnnexB({kVpsUnit})},
        {"an array header cut after its first byte",
         Cat({FixedPart(0x0F, 1), {0xA0, 0x00}}),
         E_FAIL,
         4,
         {}},
        {"a unit length cut after one byte",
         Cat({FixedPart(0x0F, 1), {0xA0, 0x00, 0x01, 0x00}}),
         E_FAIL,
         4,
         {}},
        {"numNalus 65535 with two units of data",
         Cat({FixedPart(0x0F, 1), {0xA0, 0xFF, 0xFF}, Be16(4), kPpsUnit, Be16(4), kPpsUnit}),
         E_FAIL, 4, AnnexB({kPpsUnit, kPpsUnit})},
        {"more arrays announced than present", Cat({FixedPart(0x0F, 3), Array(32, {kVpsUnit})}),
         E_FAIL, 4, AnnexB({kVpsUnit})},
        {"an hvcC box", Box(threeArrays), S_OK, 4, threeSets},
        {"box size 0", BoxWithSize(0, threeArrays), VFW_E_INVALID_MEDIA_TYPE, 4, {}},
        {"box size 7", BoxWithSize(7, threeArrays), VFW_E_INVALID_MEDIA_TYPE, 4, {}},
        {"box size 8 (an empty box)", BoxWithSize(8, threeArrays), VFW_E_INVALID_MEDIA_TYPE, 4, {}},
        {"box size 9: a one-byte record", BoxWithSize(9, threeArrays), E_FAIL, 4, {}},
        {"box size 0xFFFFFFFF",
         BoxWithSize(0xFFFFFFFF, threeArrays),
         VFW_E_INVALID_MEDIA_TYPE,
         4,
         {}},
        {"a box one byte longer than the data",
         BoxWithSize(static_cast<uint32_t>(threeArrays.size() + 9), threeArrays),
         VFW_E_INVALID_MEDIA_TYPE,
         4,
         {}},
        {"the record ends with its box, not with the data",
         Cat({BoxWithSize(8 + 23 + 9, Cat({FixedPart(0x0F, 2), Array(32, {kVpsUnit})})),
              Array(33, {kSpsUnit})}),
         E_FAIL,
         4,
         {}},
    };
}

TEST(HvcCReader, Cases) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const ExactCopy data(c.data);
        HvcCInfo info;
        EXPECT_EQ(c.hr, info.ParseHvcC(data.begin(), data.end()));
        // A refused box or an input under 23 bytes has its length size left unchecked. The size
        // tested is the whole input's, so the one-byte record in a box is still checked and
        // expects 4.
        if (c.hr != VFW_E_INVALID_MEDIA_TYPE && c.data.size() >= 23) {
            EXPECT_EQ(c.nalLengthSize, info.nalLengthSize);
        }
        EXPECT_EQ(c.parameterSets, Bytes(info.parameterSets.m_pData,
                                         info.parameterSets.m_pData + info.parameterSets.m_nSize));
    }
}

TEST(HvcCReader, ProfileFieldsAndDefaults) {
    HvcCInfo fresh;
    EXPECT_EQ(4, fresh.nalLengthSize);
    // 255 differs from the version 1 in the records, so a 1 after a parse shows that the field was
    // filled. The default nalLengthSize 4 cannot show this, which is why Cases() also has lengths
    // 1 to 3.
    EXPECT_EQ(255, fresh.configurationVersion);
    EXPECT_EQ(0, fresh.parameterSets.m_nSize);

    // Byte 1: general_profile_space 2, general_tier_flag 1, general_profile_idc 4.
    Bytes record = FixedPart(0x0F, 0);
    record[0] = 0x01;
    // 128 + 32 + 4 = 0xA4. The three values differ from FixedPart's 0, 0 and 1 and from one
    // another, so swapped or unread bits show.
    record[1] = (2 << 6) | (1 << 5) | 4;
    record[12] = 153;
    const ExactCopy data(record);
    HvcCInfo info;
    ASSERT_EQ(S_OK, info.ParseHvcC(data.begin(), data.end()));
    EXPECT_EQ(1, info.configurationVersion);
    EXPECT_EQ(2, info.general_profile_space);
    EXPECT_EQ(1, info.general_tier_flag);
    EXPECT_EQ(4, info.general_profile_idc);
    EXPECT_EQ(153, info.general_level_idc);
    // A null range has a result of its own, apart from the E_FAIL that the prefix test expects for
    // zero bytes of a record.
    EXPECT_EQ(E_POINTER, info.ParseHvcC(nullptr, nullptr));
}

// One object parses a VPS record and then a PPS record. If the second parse appended to the
// output, the VPS unit would still stand in front.
TEST(HvcCReader, EachParseReplacesTheLast) {
    const ExactCopy first(Cat({FixedPart(0x0F, 1), Array(32, {kVpsUnit})}));
    const ExactCopy second(Cat({FixedPart(0x0F, 1), Array(34, {kPpsUnit})}));
    HvcCInfo info;
    ASSERT_EQ(S_OK, info.ParseHvcC(first.begin(), first.end()));
    ASSERT_EQ(S_OK, info.ParseHvcC(second.begin(), second.end()));
    EXPECT_EQ(AnnexB({kPpsUnit}), Bytes(info.parameterSets.m_pData,
                                        info.parameterSets.m_pData + info.parameterSets.m_nSize));
}

TEST(HvcCReader, GrowthFailureKeepsWholeUnits) {
    const ExactCopy data(Cat(
        {FixedPart(0x0F, 3), Array(32, {kVpsUnit}), Array(33, {kSpsUnit}), Array(34, {kPpsUnit})}));
    HvcCInfo info;
    // The one growth allowed serves the VPS unit, and the SPS needs another, which fails. The
    // output must then end after the VPS's 4 + 6 bytes, with no start code left for the unit that
    // did not fit. Declared after info, this object is destroyed first, while the buffer still
    // exists.
    FailingRealloc fail(&info.parameterSets, 1);
    EXPECT_EQ(E_OUTOFMEMORY, info.ParseHvcC(data.begin(), data.end()));
    EXPECT_EQ(AnnexB({kVpsUnit}), Bytes(info.parameterSets.m_pData,
                                        info.parameterSets.m_pData + info.parameterSets.m_nSize));
}

// Gives the spelling used in the clips' ffprobe text. An idc outside these three becomes "?", so
// the comparison with that text fails.
std::string ProfileNameFromIdc(int idc) {
    return idc == 1 ? "Main" : idc == 2 ? "Main 10" : idc == 4 ? "Rext" : "?";
}

// ffmpeg's records (the header of each clip's .hvc1.h265s and .hev1.h265s) give the
// parameter sets that the clip's own stream carries. Two things ffmpeg does are named:
// it writes no SEI array, also for vui_hrd, whose stream has prefix SEI units behind its
// PPS; and the PPS unit of its records keeps the zero byte of the four-byte start code
// that follows it in the stream. A NAL unit ends before such zero bytes (H.265 B.2:
// zero_byte and trailing_zero_8bits belong to the byte stream), so units are compared
// without them.
TEST(HvcCReaderClips, FfmpegRecordsGiveTheStreamsParameterSets) {
    for (const std::string& clip : vt_test::ClipNames()) {
        SCOPED_TRACE(clip);
        bool okStream = false, okProbe = false;
        const Bytes stream = ReadClipFile(clip, ".h265", &okStream);
        const auto probe = ReadFfprobe(clip, &okProbe);
        ASSERT_TRUE(okStream && okProbe);
        const std::vector<vt_test::NalUnitSpan> expected = LeadingParameterSets(stream);
        ASSERT_EQ(3u, expected.size());
        for (const char* form : {".hvc1.h265s", ".hev1.h265s"}) {
            SCOPED_TRACE(form);
            bool ok = false;
            const Bytes file = ReadClipFile(clip, form, &ok);
            ASSERT_TRUE(ok);
            std::string fourcc;
            const Bytes record = SampleFileRecord(file, &fourcc);
            ASSERT_FALSE(record.empty());
            EXPECT_EQ(std::string(form).substr(1, 4), fourcc);
            for (const Bytes& input : {record, Box(record)}) {
                const ExactCopy data(input);
                HvcCInfo info;
                ASSERT_EQ(S_OK, info.ParseHvcC(data.begin(), data.end()));
                EXPECT_EQ(1, info.configurationVersion);
                EXPECT_EQ(4, info.nalLengthSize);
                EXPECT_EQ(0, info.general_profile_space);
                EXPECT_EQ(0, info.general_tier_flag);
                // at() throws when the ffprobe text lacks the key, so a missing line fails the
                // test instead of being compared as an empty string.
                EXPECT_EQ(probe.at("profile"), ProfileNameFromIdc(info.general_profile_idc));
                EXPECT_EQ(probe.at("level"), std::to_string(info.general_level_idc));

                const Bytes out(info.parameterSets.m_pData,
                                info.parameterSets.m_pData + info.parameterSets.m_nSize);
                ASSERT_GE(out.size(), 4u);
                EXPECT_EQ((Bytes{0x00, 0x00, 0x00, 0x01}), Bytes(out.begin(), out.begin() + 4));
                const std::vector<vt_test::NalUnitSpan> got =
                    vt_test::SplitAnnexB(out, vt_test::EmptyUnits::kKept);
                ASSERT_EQ(expected.size(), got.size());
                for (size_t k = 0; k < got.size(); ++k) {
                    EXPECT_EQ(Bytes(expected[k].data, expected[k].data + expected[k].size),
                              Bytes(got[k].data, got[k].data + got[k].size))
                        << "unit " << k;
                }
                // Nothing but the units, their start codes and at most one zero byte each.
                size_t units = 0;
                // For units of 6, 7 and 4 bytes the lower bound is 10 + 11 + 8 = 29 and the upper
                // one 32. The comparison unit by unit does not limit how many zero bytes lie
                // between units; these bounds do.
                for (const auto& u : expected)
                    units += 4 + u.size;
                EXPECT_GE(out.size(), units);
                EXPECT_LE(out.size(), units + expected.size());
            }
        }
    }
}

// Every prefix of a valid record and box, each in a heap block of exactly its size.
TEST(HvcCReaderHostile, EveryPrefixOfARecordAndABox) {
    bool ok = false;
    const Bytes record = SampleFileRecord(ReadClipFile("vui_hrd", ".hvc1.h265s", &ok), nullptr);
    ASSERT_TRUE(ok);
    ASSERT_GT(record.size(), 23u);
    HvcCInfo whole;
    const ExactCopy full(record);
    ASSERT_EQ(S_OK, whole.ParseHvcC(full.begin(), full.end()));
    const Bytes all(whole.parameterSets.m_pData,
                    whole.parameterSets.m_pData + whole.parameterSets.m_nSize);

    // The loop stops short of record.size(), so each prefix lacks at least one byte and must fail.
    // At n = 23 the fixed part is complete, but the arrays it announces are absent.
    for (size_t n = 0; n < record.size(); ++n) {
        SCOPED_TRACE("record prefix " + std::to_string(n));
        const ExactCopy data(record.data(), n);
        HvcCInfo info;
        EXPECT_EQ(E_FAIL, info.ParseHvcC(data.begin(), data.end()));
        // What was taken is a run of whole units from the front.
        const Bytes got(info.parameterSets.m_pData,
                        info.parameterSets.m_pData + info.parameterSets.m_nSize);
        EXPECT_EQ(Bytes(all.begin(), all.begin() + got.size()), got);
    }
    const Bytes box = Box(record);
    for (size_t n = 0; n < box.size(); ++n) {
        SCOPED_TRACE("box prefix " + std::to_string(n));
        const ExactCopy data(box.data(), n);
        HvcCInfo info;
        // Below 8 bytes there is no box header: a bare record shorter than 23 bytes.
        // From 8 bytes on the box's size reaches past the data.
        EXPECT_EQ(n < 8 ? E_FAIL : VFW_E_INVALID_MEDIA_TYPE,
                  info.ParseHvcC(data.begin(), data.end()));
    }
    // Here the size field is rewritten to match the cut, so the box is accepted and the failure
    // must come from the record inside, n - 8 bytes long. The loop starts at 9 because a box of
    // size 8 is refused with the other code.
    for (size_t n = 9; n < box.size(); ++n) {
        SCOPED_TRACE("box of size " + std::to_string(n));
        Bytes cut(box.begin(), box.begin() + n);
        cut[0] = 0;
        cut[1] = 0;
        // The size is big-endian and n fills its two low bytes: n = 300 gives 01 2C. This holds
        // for boxes below 65536 bytes.
        cut[2] = static_cast<uint8_t>(n >> 8);
        cut[3] = static_cast<uint8_t>(n);
        const ExactCopy data(cut);
        HvcCInfo info;
        EXPECT_EQ(E_FAIL, info.ParseHvcC(data.begin(), data.end()));
    }
}

struct TagCase {
    const char* name;
    Bytes data;
    int found;  // offset, or -1
};

// In the partial match the comparison from offset 0 breaks at offset 2, on the byte that starts
// the real tag. A search that steps over that byte would miss it.
const TagCase kTagCases[] = {
    {"the tag in the last four bytes", {0x00, 0x01, 'h', 'v', 'c', 'C'}, 2},
    {"a tag cut by the end", {0x00, 0x01, 0x02, 'h', 'v', 'c'}, -1},
    {"the first of two", {'h', 'v', 'c', 'C', 'h', 'v', 'c', 'C'}, 0},
    {"a partial match before the tag", {'h', 'v', 'h', 'v', 'c', 'C'}, 2},
    {"exactly the tag", {'h', 'v', 'c', 'C'}, 0},
    {"three bytes", {'h', 'v', 'c'}, -1},
    {"empty", {}, -1},
    {"case matters", {'h', 'v', 'c', 'c'}, -1},
};

TEST(FindTag32, Cases) {
    for (const TagCase& c : kTagCases) {
        SCOPED_TRACE(c.name);
        const ExactCopy data(c.data);
        // A match comes back as a pointer into the data and a miss as null. Turning a miss into -1
        // keeps it apart from a match at offset 0.
        const BYTE* p = FindTag32(data.begin(), data.end(), kTagHvcC);
        EXPECT_EQ(c.found, p ? static_cast<int>(p - data.begin()) : -1);
    }
    EXPECT_EQ(nullptr, FindTag32(nullptr, nullptr, kTagHvcC));
}

}  // namespace
