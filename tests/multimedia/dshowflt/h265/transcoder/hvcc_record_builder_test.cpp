// FindNalOfType, AppendHvcCArray and BuildHvcCRecord on hand-written parameter sets. The
// expected record bytes are worked out by hand from ISO/IEC 14496-15 8.3.3.1 beside each
// case.
#include <gtest/gtest.h>

#include <functional>

#include "hevc/nal/nal_unit_type.h"
#include "multimedia/dshowflt/h265/transcoder/hvcc_record_builder.h"
#include "filter_test_support.h"

namespace {

using namespace transcoder_test;

// Copies exactly m_nSize bytes out of the buffer, so a whole record can be compared in one
// EXPECT_EQ and a wrong length fails as surely as a wrong byte.
Bytes Content(const CBuffer& b) {
    return Bytes(b.m_pData, b.m_pData + b.m_nSize);
}

// 00 00 01 before each unit, not 00 00 00 01.
Bytes AnnexB3(const std::vector<Bytes>& units) {
    Bytes out;
    for (const Bytes& u : units) {
        out.insert(out.end(), {0, 0, 1});
        out.insert(out.end(), u.begin(), u.end());
    }
    return out;
}

TEST(FindNalOfType, Cases) {
    // Indexes 0 to 2 are a three-byte start code and 3 to 5 the VPS unit; 6 to 9 are a four-byte
    // start code and 10 to 12 the SPS unit. The type sits in bits 1 to 6 of a unit's first byte:
    // 0x40 >> 1 = 32 for the VPS, 0x42 >> 1 = 33 for the SPS.
    const Bytes data = {0, 0, 1, 0x40, 0x01, 0xAA, 0, 0, 0, 1, 0x42, 0x01, 0xBB};
    // The result points at the unit's header byte, behind the start code, whichever length the
    // start code has.
    EXPECT_EQ(data.data() + 3, FindNalOfType(data.data(), (int)data.size(), H265Nalu::VPS_NUT));
    EXPECT_EQ(data.data() + 10, FindNalOfType(data.data(), (int)data.size(), H265Nalu::SPS_NUT));
    EXPECT_EQ(nullptr, FindNalOfType(data.data(), (int)data.size(), H265Nalu::PPS_NUT));
    // Only the header behind the start code: the unit does not count.
    EXPECT_EQ(nullptr, FindNalOfType(data.data(), 12, H265Nalu::SPS_NUT));
    EXPECT_EQ(nullptr, FindNalOfType(data.data(), 0, H265Nalu::VPS_NUT));
    // The length is a plausible 13 here, so the null pointer alone has to give the null result.
    EXPECT_EQ(nullptr, FindNalOfType(nullptr, 13, H265Nalu::VPS_NUT));
}

// A record's fixed part with numOfArrays 0, for the arrays to be appended to.
void FixedPart(CBuffer* out) {
    // Bytes 0 to 21 are the fixed fields and byte 22 is numOfArrays, which is why 23 is the
    // smallest record an array can be appended to.
    ASSERT_EQ(S_OK, out->Assign(Bytes(23, 0).data(), 23));
}

// The first byte is the type shifted left by one: 0x40 is type 32 (VPS), 0x44 is type 34 (PPS). No
// unit ends in a zero byte, so any zero found behind one belongs to the next start code.
const Bytes kVpsUnit = {0x40, 0x01, 0x0C, 0x01};
const Bytes kPpsShort = {0x44, 0x01, 0xC1};
const Bytes kPpsLong = {0x44, 0x01, 0xC1, 0x72, 0xB4, 0x62};

// Appends twice to the same record, so it also shows that a second array goes behind the first and
// that numOfArrays at byte 22 counts up from 0 to 1 to 2.
TEST(AppendHvcCArray, UnitsOfOneTypeInOneArray) {
    // The first PPS stands before a four-byte start code, whose zero is not part of it.
    const Bytes data =
        Cat({AnnexB3({kVpsUnit, kPpsShort}), AnnexB({kPpsLong}), AnnexB3({MakePrefixSei(2)})});
    CBuffer out;
    FixedPart(&out);
    ASSERT_EQ(S_OK, AppendHvcCArray(&out, H265Nalu::PPS_NUT, data.data(), (int)data.size(), false));
    // 0xA2: array_completeness 1, type 34; numNalus 2; 3 bytes, then 6 bytes.
    const Bytes want = Cat({Bytes(22, 0), {1}, {0xA2, 0, 2}, {0, 3}, kPpsShort, {0, 6}, kPpsLong});
    EXPECT_EQ(want, Content(out));

    // The PPS array written before must survive unchanged from byte 23 on. The new header 0x27 is
    // type 39 with the top bit clear, although the last argument is false as it was for the PPS
    // array.
    ASSERT_EQ(S_OK, AppendHvcCArray(&out, H265Nalu::PREFIX_SEI_NUT, data.data(), (int)data.size(),
                                    false));
    // SEI arrays are never complete; the unit runs to the end of the data.
    const Bytes sei = Cat({{0x27, 0, 1}, {0, 4}, MakePrefixSei(2)});
    EXPECT_EQ(Cat({Bytes(22, 0), {2}, Bytes(want.begin() + 23, want.end()), sei}), Content(out));

    CBuffer hev1;
    FixedPart(&hev1);
    // With true as the last argument the completeness bit stays clear: the header is 0x20, plain
    // type 32, where false would give 0xA0.
    ASSERT_EQ(S_OK, AppendHvcCArray(&hev1, H265Nalu::VPS_NUT, data.data(), (int)data.size(), true));
    EXPECT_EQ(Cat({Bytes(22, 0), {1}, {0x20, 0, 1}, {0, 4}, kVpsUnit}), Content(hev1));
}

// The input and the expected array are functions rather than values, so the large ones are built
// only when their case runs.
struct AppendCase {
    const char* name;
    std::function<Bytes()> data;
    unsigned type;
    HRESULT hr;
    // Expected array bytes after the fixed part, or empty for "nothing added".
    std::function<Bytes()> array;
};

// n counts the two header bytes, so it must be at least 2. The 0xFF filling keeps start codes and
// trailing zeros out of the body, so the unit found has exactly n bytes. For type 33 the first
// byte is 0x42.
Bytes UnitOfLength(unsigned type, size_t n) {
    Bytes u(n, 0xFF);
    u[0] = static_cast<uint8_t>(type << 1);
    u[1] = 0x01;
    return u;
}

// Each unit takes six bytes, a three-byte start code and a three-byte PPS, so 65536 units are
// 393216 bytes, which still fits the int length passed on.
Bytes ManyUnits(size_t count) {
    Bytes data;
    for (size_t i = 0; i < count; ++i)
        data.insert(data.end(), {0, 0, 1, 0x44, 0x01, 0xC1});
    return data;
}

// Both 16-bit fields of an array, the unit length and the unit count, are tried at 65535, the last
// value that fits, and at 65536, the first that does not.
const AppendCase kAppendCases[] = {
    {"no unit of the type: nothing added", [] { return AnnexB({kVpsUnit}); }, H265Nalu::SPS_NUT,
     S_OK, [] { return Bytes(); }},
    {"a unit of 65535 bytes fits the 16-bit length",
     [] { return AnnexB({UnitOfLength(H265Nalu::SPS_NUT, 65535)}); }, H265Nalu::SPS_NUT, S_OK,
     [] {
         // 0xA1 is the completeness bit 0x80 plus type 33; then come numNalus 1 and the length
         // 65535 as FF FF.
         return Cat({{0xA1, 0, 1}, {0xFF, 0xFF}, UnitOfLength(H265Nalu::SPS_NUT, 65535)});
     }},
    {"a unit of 65536 bytes is refused",
     [] { return AnnexB({UnitOfLength(H265Nalu::SPS_NUT, 65536)}); }, H265Nalu::SPS_NUT,
     E_INVALIDARG, [] { return Bytes(); }},
    {"65535 units fit the 16-bit count", [] { return ManyUnits(65535); }, H265Nalu::PPS_NUT, S_OK,
     [] {
         // The count FF FF is 65535. Each unit then adds five bytes, its length 3 in two bytes and
         // the three bytes of the PPS.
         Bytes a = {0xA2, 0xFF, 0xFF};
         for (size_t i = 0; i < 65535; ++i)
             a.insert(a.end(), {0, 3, 0x44, 0x01, 0xC1});
         return a;
     }},
    {"65536 units are refused", [] { return ManyUnits(65536); }, H265Nalu::PPS_NUT, E_INVALIDARG,
     [] { return Bytes(); }},
};

// The whole buffer is compared after every call, including the refused ones, so a refused append
// must leave neither a raised numOfArrays nor a partly written array behind.
TEST(AppendHvcCArray, Limits) {
    for (const AppendCase& c : kAppendCases) {
        SCOPED_TRACE(c.name);
        const Bytes data = c.data();
        CBuffer out;
        FixedPart(&out);
        EXPECT_EQ(c.hr, AppendHvcCArray(&out, c.type, data.data(), (int)data.size(), false));
        const Bytes array = c.array();
        // An empty expectation covers both a success without matching units and a refusal; in
        // either case numOfArrays stays 0.
        const uint8_t arrays = array.empty() ? 0 : 1;
        EXPECT_EQ(Cat({Bytes(22, 0), {arrays}, array}), Content(out));
    }
}

TEST(AppendHvcCArray, RefusedRecords) {
    const Bytes data = AnnexB({kVpsUnit});
    CBuffer shortRecord;
    // One byte short of the fixed part: there is no numOfArrays byte to count up.
    ASSERT_EQ(S_OK, shortRecord.Assign(Bytes(22, 0).data(), 22));
    EXPECT_EQ(E_INVALIDARG, AppendHvcCArray(&shortRecord, H265Nalu::VPS_NUT, data.data(),
                                            (int)data.size(), false));
    CBuffer full;
    FixedPart(&full);
    full.m_pData[22] = 255;  // numOfArrays is 8 bits
    EXPECT_EQ(E_INVALIDARG,
              AppendHvcCArray(&full, H265Nalu::VPS_NUT, data.data(), (int)data.size(), false));
    // The refusal comes without any array bytes being added to the full record.
    EXPECT_EQ(23, full.m_nSize);
    EXPECT_EQ(E_POINTER,
              AppendHvcCArray(nullptr, H265Nalu::VPS_NUT, data.data(), (int)data.size(), false));
}

// The parameter sets of the record cases: Main profile, 8-bit 4:2:0, level 60 (2),
// progressive and frame-only, sps_temporal_id_nesting_flag 1.
struct Sets {
    VpsSpec vps;
    SpsSpec sps;
    std::vector<Bytes> extraBefore;  // units in front of the VPS
    std::vector<Bytes> extraAfter;   // units behind the PPS
    bool withPps = true;
    // The units come out in stream order: extraBefore, VPS, SPS, the PPS unless withPps is false,
    // extraAfter. The record test uses this list both as its input and to work out the units
    // expected in each array.
    std::vector<Bytes> Units() const {
        std::vector<Bytes> units = extraBefore;
        units.push_back(MakeVps(vps));
        units.push_back(MakeSps(sps));
        if (withPps)
            units.push_back(MakePps({}));
        units.insert(units.end(), extraAfter.begin(), extraAfter.end());
        return units;
    }
};

// Bytes 0 to 21 of the record of the default sets, worked out by hand:
//   01            configurationVersion
//   01            profile_space 0, tier 0, profile_idc 1
//   60 00 00 00   compatibility flags 1 and 2
//   90 00 .. 00   progressive 1, interlaced 0, non_packed 0, frame_only 1, 44 bits 0
//   3C            level_idc 60
//   F0 00         reserved 1111, min_spatial_segmentation_idc 0
//   FC            reserved 111111, parallelismType 0
//   FD            reserved 111111, chromaFormat 1
//   F8 F8         reserved 11111, bit depths - 8 = 0
//   00 00         avgFrameRate 0
//   07            constantFrameRate 0, numTemporalLayers 0, temporalIdNested 1,
//                 lengthSizeMinusOne 3
const Bytes kDefaultFixed = {0x01, 0x01, 0x60, 0x00, 0x00, 0x00, 0x90, 0x00, 0x00, 0x00, 0x00,
                             0x00, 0x3C, 0xF0, 0x00, 0xFC, 0xFD, 0xF8, 0xF8, 0x00, 0x00, 0x07};

// Overwrites bytes in place and never grows the result, so at plus the patch size must stay within
// b. b is a copy, so kDefaultFixed stays as it is and calls can be nested to patch two places.
Bytes WithBytes(Bytes b, size_t at, const Bytes& patch) {
    std::copy(patch.begin(), patch.end(), b.begin() + static_cast<long>(at));
    return b;
}

// change edits the default Sets before the units are made from them. Cases that expect a failure
// leave fixed and arrayTypes empty, since the test stops before it compares them.
struct RecordCase {
    const char* name;
    std::function<void(Sets*)> change;
    H265MediaForm form;
    HRESULT hr;
    Bytes fixed;  // bytes 0 to 21
    // Array headers (completeness and type) in order.
    std::vector<uint8_t> arrayTypes;
};

// The types 32, 33 and 34 give array headers 0x20 to 0x22 in the hev1 forms and, with the
// completeness bit 0x80, 0xA0 to 0xA2 in the hvc1 forms. Boxed forms expect the same bytes as bare
// ones because the test takes the box header off first.
const RecordCase kRecordCases[] = {
    {"hev1 bare: arrays without the completeness bit",
     [](Sets*) {},
     kH265FormHev1,
     S_OK,
     kDefaultFixed,
     {0x20, 0x21, 0x22}},
    {"hvc1 bare: complete arrays",
     [](Sets*) {},
     kH265FormHvc1,
     S_OK,
     kDefaultFixed,
     {0xA0, 0xA1, 0xA2}},
    {"hev1 boxed", [](Sets*) {}, kH265FormIsoHev1, S_OK, kDefaultFixed, {0x20, 0x21, 0x22}},
    {"hvc1 boxed", [](Sets*) {}, kH265FormIsoHvc1, S_OK, kDefaultFixed, {0xA0, 0xA1, 0xA2}},
    {"all 48 constraint bits come from the VPS",
     [](Sets* s) {
         // RExt-style bits in the 44: 1001 then 0xABCDE123456 is 9A BC DE 12 34 56. The
         // SPS keeps 0s there: the VPS is the source.
         s->vps.ptl.constraint44Bits = 0xABCDE123456ull;
     },
     kH265FormHvc1,
     S_OK,
     WithBytes(kDefaultFixed, 6, {0x9A, 0xBC, 0xDE, 0x12, 0x34, 0x56}),
     {0xA0, 0xA1, 0xA2}},
    {"the four source and constraint flags lead the 48",
     [](Sets* s) {
         // 0x6 is 0110, so progressive and frame_only are 0 and the two between them 1. The four
         // flags fill the upper half of byte 6, giving 0x60, and the lone low bit of the 44 ends
         // up in byte 11.
         s->vps.ptl.sourceAndConstraintFlags = 0x6;  // interlaced, non_packed
         s->vps.ptl.constraint44Bits = 1;            // the last of the 44 (inbld_flag)
     },
     kH265FormHvc1,
     S_OK,
     WithBytes(kDefaultFixed, 6, {0x60, 0x00, 0x00, 0x00, 0x00, 0x01}),
     {0xA0, 0xA1, 0xA2}},
    {"profile space, tier, profile, compatibility and level from the VPS",
     [](Sets* s) {
         s->vps.ptl.general_profile_space = 2;
         s->vps.ptl.general_tier_flag = 1;
         s->vps.ptl.general_profile_idc = 4;
         // Flags count from the top bit down, so this value sets flags 4 and 31. It is stored in
         // bytes 2 to 5, highest byte first.
         s->vps.ptl.general_profile_compatibility_flags = 0x08000001;
         s->vps.ptl.general_level_idc = 153;
     },
     // 2 << 6 | 1 << 5 | 4 = 0xA4; level 153 = 0x99.
     kH265FormHvc1,
     S_OK,
     WithBytes(WithBytes(kDefaultFixed, 1, {0xA4, 0x08, 0x00, 0x00, 0x01}), 12, {0x99}),
     {0xA0, 0xA1, 0xA2}},
    {"min_spatial_segmentation_idc with bitstream restriction",
     [](Sets* s) {
         // The 12-bit value shares its two bytes with four reserved ones: 0xF000 | 0x123 = F1 23.
         s->sps.vui_parameters_present_flag = true;
         s->sps.bitstream_restriction_flag = true;
         s->sps.min_spatial_segmentation_idc = 0x123;
     },
     kH265FormHev1,
     S_OK,
     WithBytes(kDefaultFixed, 13, {0xF1, 0x23}),
     {0x20, 0x21, 0x22}},
    {"min_spatial_segmentation_idc 4095, the largest",
     [](Sets* s) {
         s->sps.vui_parameters_present_flag = true;
         s->sps.bitstream_restriction_flag = true;
         s->sps.min_spatial_segmentation_idc = 4095;
     },
     kH265FormHev1,
     S_OK,
     WithBytes(kDefaultFixed, 13, {0xFF, 0xFF}),
     {0x20, 0x21, 0x22}},
    {"min_spatial_segmentation_idc 4096 does not fit 12 bits",
     [](Sets* s) {
         // 4096 needs a thirteenth bit, which would fall on the reserved ones, so the build has to
         // fail rather than store a shortened value.
         s->sps.vui_parameters_present_flag = true;
         s->sps.bitstream_restriction_flag = true;
         s->sps.min_spatial_segmentation_idc = 4096;
     },
     kH265FormHev1,
     E_INVALIDARG,
     {},
     {}},
    {"VUI without bitstream restriction",
     [](Sets* s) { s->sps.vui_parameters_present_flag = true; },
     kH265FormHev1,
     S_OK,
     kDefaultFixed,
     {0x20, 0x21, 0x22}},
    {"4:4:4, 10-bit luma, 12-bit chroma",
     [](Sets* s) {
         // Each field sits below its reserved ones: 0xFC | 3 = 0xFF, 0xF8 | 2 = 0xFA, 0xF8 | 4 =
         // 0xFC, in bytes 16 to 18.
         s->sps.chroma_format_idc = 3;
         s->sps.bit_depth_luma_minus8 = 2;
         s->sps.bit_depth_chroma_minus8 = 4;
     },
     kH265FormHev1,
     S_OK,
     WithBytes(kDefaultFixed, 16, {0xFF, 0xFA, 0xFC}),
     {0x20, 0x21, 0x22}},
    {"bit_depth_luma_minus8 8 does not fit 3 bits",
     [](Sets* s) { s->sps.bit_depth_luma_minus8 = 8; },
     kH265FormHev1,
     E_INVALIDARG,
     {},
     {}},
    {"bit_depth_chroma_minus8 8 does not fit 3 bits",
     [](Sets* s) { s->sps.bit_depth_chroma_minus8 = 8; },
     kH265FormHev1,
     E_INVALIDARG,
     {},
     {}},
    {"chroma_format_idc 4 does not fit 2 bits",
     [](Sets* s) { s->sps.chroma_format_idc = 4; },
     kH265FormHev1,
     E_INVALIDARG,
     {},
     {}},
    {"sps_temporal_id_nesting_flag 0",
     [](Sets* s) { s->sps.sps_temporal_id_nesting_flag = false; },
     kH265FormHev1,
     S_OK,
     WithBytes(kDefaultFixed, 21, {0x03}),
     {0x20, 0x21, 0x22}},
    {"a prefix SEI gets a fourth array, never complete",
     [](Sets* s) { s->extraAfter = {MakePrefixSei(5)}; },
     kH265FormHvc1,
     S_OK,
     kDefaultFixed,
     {0xA0, 0xA1, 0xA2, 0x27}},
    {"an access unit delimiter and a suffix SEI get no array",
     [](Sets* s) {
         // One unit stands before the VPS and one behind the PPS, so the parameter sets must be
         // found by type and not by position.
         s->extraBefore = {{0x46, 0x01, 0x50}};       // AUD (35)
         s->extraAfter = {{0x50, 0x01, 0x05, 0x80}};  // suffix SEI (40)
     },
     kH265FormHvc1,
     S_OK,
     kDefaultFixed,
     {0xA0, 0xA1, 0xA2}},
    {"no PPS", [](Sets* s) { s->withPps = false; }, kH265FormHvc1, E_INVALIDARG, {}, {}},
    {"a prefix SEI over 65535 bytes is refused, not cut",
     [](Sets* s) { s->extraAfter = {MakePrefixSei(65534)}; },
     kH265FormHvc1,
     E_INVALIDARG,
     {},
     {}},
    {"Annex B is no record form", [](Sets*) {}, kH265FormAnnexB, E_INVALIDARG, {}, {}},
};

// A good record is checked in two ways: bytes 0 to 22 directly against the hand-worked values,
// then the arrays through ReadHvcCRecord against the units that went in.
TEST(BuildHvcCRecord, HandWrittenParameterSets) {
    for (const RecordCase& c : kRecordCases) {
        SCOPED_TRACE(c.name);
        Sets sets;
        c.change(&sets);
        const std::vector<Bytes> units = sets.Units();
        const Bytes data = AnnexB(units);
        CBuffer out;
        // The buffer starts with nine old bytes, so a build that appended to it, or failed without
        // emptying it, would show.
        ASSERT_EQ(S_OK, out.Assign("left over", 9));
        ASSERT_EQ(c.hr, BuildHvcCRecord(data.data(), (int)data.size(), &out, c.form));
        if (FAILED(c.hr)) {
            EXPECT_EQ(0, out.m_nSize) << "a failed build leaves no record behind";
            continue;
        }
        Bytes record = Content(out);
        // The box header is a 32-bit big-endian size, which counts its own eight bytes, and the
        // type hvcC. Once it is erased, the offsets below hold for bare and boxed forms alike.
        if (IsBoxedForm(c.form)) {
            ASSERT_GE(record.size(), 8u);
            EXPECT_EQ(Be32((uint32_t)record.size()), Bytes(record.begin(), record.begin() + 4));
            EXPECT_EQ(Bytes({'h', 'v', 'c', 'C'}), Bytes(record.begin() + 4, record.begin() + 8));
            record.erase(record.begin(), record.begin() + 8);
        }
        // Guards the reads up to record[22] below.
        ASSERT_GE(record.size(), 23u);
        EXPECT_EQ(c.fixed, Bytes(record.begin(), record.begin() + 22));
        EXPECT_EQ(c.arrayTypes.size(), record[22]);
        HvcCRecord parsed;
        std::string error;
        ASSERT_TRUE(ReadHvcCRecord(record, &parsed, &error)) << error;
        ASSERT_EQ(c.arrayTypes.size(), parsed.arrays.size());
        // Each array holds the units of its type, in stream order.
        for (size_t i = 0; i < parsed.arrays.size(); ++i) {
            const HvcCArray& a = parsed.arrays[i];
            // Puts the header byte together again from the parsed fields: completeness 1 and type
            // 32 give 0x80 | 0x20 = 0xA0.
            EXPECT_EQ(c.arrayTypes[i], (a.arrayCompleteness << 7) | a.nalUnitType);
            std::vector<Bytes> want;
            for (const Bytes& u : units) {
                if (((u[0] >> 1) & 0x3F) == a.nalUnitType)
                    want.push_back(u);
            }
            EXPECT_EQ(want, a.units) << "array " << i;
        }
    }
}

TEST(BuildHvcCRecord, NullArguments) {
    // The default sets make a valid stream, so a refusal below can only come from the argument
    // being tested.
    const Bytes data = AnnexB(Sets().Units());
    CBuffer out;
    EXPECT_EQ(E_POINTER, BuildHvcCRecord(nullptr, 10, &out, kH265FormHev1));
    EXPECT_EQ(E_POINTER, BuildHvcCRecord(data.data(), (int)data.size(), nullptr, kH265FormHev1));
    // A valid pointer with length 0 is a bad argument, not a null one, so the code differs from
    // the two above.
    EXPECT_EQ(E_INVALIDARG, BuildHvcCRecord(data.data(), 0, &out, kH265FormHev1));
}

}  // namespace
