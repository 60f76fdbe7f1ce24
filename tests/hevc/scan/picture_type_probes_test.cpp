// The slice-header probes on every slice of the committed clips, against the
// first_slice_segment_in_pic_flag and slice_type of ffmpeg's trace_headers dump, and on
// hand-made access units.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/test_files.h"
#include "hevc/config_test_support.h"
#include "hevc/nal/nal_unit_type.h"
#include "hevc/scan/mini_parser_h265.h"
#include "hevc/scan/picture_type_probes.h"
#include "hevc/syntax/trace_headers_dump.h"

namespace {

using namespace hevc_test;
using hevc_test::TraceUnit;
using vt_test::NalUnitSpan;

int64_t TraceValue(const TraceUnit& unit, const std::string& name, int64_t absent) {
    for (const hevc_test::TraceElement& e : unit.elements) {
        if (e.name == name)
            return e.value;
    }
    return absent;
}

bool IsIrap(unsigned type) {
    return type >= H265Nalu::BLA_W_LP && type <= H265Nalu::RSV_IRAP_VCL23;
}

// The picture type of a slice segment as the dump shows it: a slice segment
// that does not start its picture is 3; else I 1, P 2, B 3 (H.265 Table 7-7).
int DumpPictureType(const TraceUnit& unit) {
    if (!TraceValue(unit, "first_slice_segment_in_pic_flag", 0))
        return kPictureTypeB;
    switch (TraceValue(unit, "slice_type", -1)) {
        case 2:
            return kPictureTypeI;
        case 1:
            return kPictureTypeP;
        case 0:
            return kPictureTypeB;
        default:
            return kPictureTypeOther;
    }
}

// The start code in front of a unit that SplitAnnexB found: the byte 3 before it.
const uint8_t* StartCodeOf(const NalUnitSpan& unit) {
    return unit.data - 3;
}

TEST(PictureTypeProbes, ClipSlicesMatchTheDump) {
    for (const std::string& clip : vt_test::ClipNames()) {
        SCOPED_TRACE(clip);
        bool okStream = false, okTrace = false;
        const Bytes stream = ReadClipFile(clip, ".h265", &okStream);
        const Bytes text = ReadClipFile(clip, ".trace.txt", &okTrace);
        if (!okStream || !okTrace) {
            ADD_FAILURE() << "clip files missing";
            continue;
        }
        std::vector<TraceUnit> all;
        std::string error;
        ASSERT_TRUE(
            hevc_test::ParseTraceHeadersDump(std::string(text.begin(), text.end()), &all, &error))
            << error;
        std::vector<const TraceUnit*> traced;
        for (const TraceUnit& u : all) {
            if (!u.inExtradata)
                traced.push_back(&u);
        }
        const std::vector<NalUnitSpan> units =
            vt_test::SplitAnnexB(stream, vt_test::EmptyUnits::kKept);
        // ffmpeg reads no unit of the unspecified types, so its dump leaves them out.
        const auto isUnspecified = [](unsigned type) { return type >= H265Nalu::UNSPEC48; };
        const size_t dumped = static_cast<size_t>(
            std::count_if(units.begin(), units.end(),
                          [&](const NalUnitSpan& u) { return !isUnspecified(u.Type()); }));
        ASSERT_EQ(traced.size(), dumped);

        std::unique_ptr<CMiniParserH265> scanner(new CMiniParserH265());
        const ExactCopy sets(LeadingParameterSetsAnnexB(stream));
        StreamInfo info;
        ASSERT_EQ(0, scanner->ParseParameterSets(&info, sets.begin(), sets.size()));

        int slices = 0;
        // The first unit of the non-VCL units that open the next access unit (H.265
        // 7.4.2.4.4: VPS, SPS, PPS, AUD, prefix SEI, ...); the end-of-sequence,
        // end-of-bitstream, filler and suffix SEI units and those of types 56 to 63 close the
        // current one.
        constexpr size_t kNone = static_cast<size_t>(-1);
        size_t auStart = kNone;
        size_t t = 0;  // the unit's place in the dump
        for (size_t k = 0; k < units.size(); ++k) {
            const unsigned type = units[k].Type();
            SCOPED_TRACE("unit " + std::to_string(k));
            if (!isUnspecified(type)) {
                ASSERT_EQ(traced[t]->nalUnitType, type);
            }
            if (type >= 32) {
                const bool closing =
                    (type >= 36 && type <= 38) || type == 40 || type >= H265Nalu::UNSPEC56;
                if (!closing && auStart == kNone)
                    auStart = k;
                if (!isUnspecified(type))
                    ++t;
                continue;
            }
            const TraceUnit& dump = *traced[t++];
            const ExactCopy nal(units[k].data, units[k].size);
            const int expected = DumpPictureType(dump);
            EXPECT_EQ(expected, GetSlicePictureType(scanner.get(), nal.begin(), nal.size()));
            EXPECT_EQ(TraceValue(dump, "first_slice_segment_in_pic_flag", -1),
                      IsFirstSliceSegment(scanner.get(), nal.begin(), nal.size()));
            ++slices;
            if (TraceValue(dump, "first_slice_segment_in_pic_flag", 0)) {
                // The access unit from its first prefix unit through this slice.
                const size_t first = auStart == kNone ? k : auStart;
                const uint8_t* begin = StartCodeOf(units[first]);
                const ExactCopy au(begin,
                                   static_cast<size_t>(units[k].data + units[k].size - begin));
                const bool opensWithVps = units[first].Type() == H265Nalu::VPS_NUT;
                EXPECT_EQ(opensWithVps || IsIrap(type) ? int{kPictureTypeI} : expected,
                          GetAccessUnitPictureType(scanner.get(), au.begin(), au.size()));
            }
            auStart = kNone;
        }
        EXPECT_GT(slices, 0);
    }
}

struct AuCase {
    const char* name;
    Bytes data;
    int pictureType;
};

Bytes Unit(unsigned type, const Bytes& payload, bool threeByte = false) {
    Bytes out;
    AppendUnit(&out, type, payload, threeByte);
    return out;
}

// Each IRAP type (H.265 Table 7-1: 16 to 23) is a sync point whatever its slice header.
const Bytes kAnyPayload = {0x55, 0x66, 0x77, 0x88};

const AuCase kAuCases[] = {
    {"BLA_W_LP (16)", Unit(H265Nalu::BLA_W_LP, kAnyPayload), kPictureTypeI},
    {"BLA_W_RADL (17)", Unit(H265Nalu::BLA_W_RADL, kAnyPayload), kPictureTypeI},
    {"BLA_N_LP (18)", Unit(H265Nalu::BLA_N_LP, kAnyPayload), kPictureTypeI},
    {"IDR_W_RADL (19)", Unit(H265Nalu::IDR_W_RADL, kAnyPayload), kPictureTypeI},
    {"IDR_N_LP (20)", Unit(H265Nalu::IDR_N_LP, kAnyPayload), kPictureTypeI},
    {"CRA_NUT (21)", Unit(H265Nalu::CRA_NUT, kAnyPayload), kPictureTypeI},
    {"RSV_IRAP_VCL22", Unit(H265Nalu::RSV_IRAP_VCL22, kAnyPayload), kPictureTypeI},
    {"RSV_IRAP_VCL23", Unit(H265Nalu::RSV_IRAP_VCL23, kAnyPayload), kPictureTypeI},
    {"a VPS first", Unit(H265Nalu::VPS_NUT, kAnyPayload), kPictureTypeI},
    {"an AUD and a prefix SEI before a CRA",
     Cat({Unit(H265Nalu::AUD_NUT, {0x50}), Unit(H265Nalu::PREFIX_SEI_NUT, {0x05, 0x01, 0x02, 0x80}),
          Unit(H265Nalu::CRA_NUT, kAnyPayload)}),
     1},
    {"a three-byte start code", Unit(H265Nalu::IDR_W_RADL, kAnyPayload, true), kPictureTypeI},
    {"no start code at the start", Cat({Bytes{0x01}, Unit(H265Nalu::IDR_W_RADL, kAnyPayload)}),
     kPictureTypeOther},
    {"one zero byte before 01", {0x00, 0x01, 0x26, 0x01, 0xAF}, kPictureTypeOther},
    {"a start code with nothing behind it", {0x00, 0x00, 0x01}, kPictureTypeOther},
    {"a slice of 4 bytes", {0x00, 0x00, 0x01, 0x02, 0x01, 0xAF, 0x00}, kPictureTypeOther},
    {"a lone AUD of 3 bytes", {0x00, 0x00, 0x01, 0x46, 0x01, 0x50}, kPictureTypeOther},
    {"empty", {}, kPictureTypeOther},
};

TEST(PictureTypeProbes, AccessUnitCases) {
    CMiniParserH265 scanner;
    for (const AuCase& c : kAuCases) {
        SCOPED_TRACE(c.name);
        const ExactCopy data(c.data);
        EXPECT_EQ(c.pictureType, GetAccessUnitPictureType(&scanner, data.begin(), data.size()));
    }
}

// An access unit delimiter and an SEI before a P slice give 2. The P
// slice is the aud clip's second picture (the dump: slice_type 1).
TEST(PictureTypeProbes, DelimiterAndSeiBeforeAPSlice) {
    bool ok = false;
    const Bytes stream = ReadClipFile("aud", ".h265", &ok);
    ASSERT_TRUE(ok);
    const std::vector<NalUnitSpan> units = vt_test::SplitAnnexB(stream, vt_test::EmptyUnits::kKept);
    const NalUnitSpan* pSlice = nullptr;
    for (const NalUnitSpan& u : units) {
        if (u.Type() == 1) {
            pSlice = &u;
            break;
        }
    }
    ASSERT_NE(nullptr, pSlice);
    std::unique_ptr<CMiniParserH265> scanner(new CMiniParserH265());
    const ExactCopy sets(LeadingParameterSetsAnnexB(stream));
    StreamInfo info;
    ASSERT_EQ(0, scanner->ParseParameterSets(&info, sets.begin(), sets.size()));
    const Bytes au = Cat({Unit(H265Nalu::AUD_NUT, {0x50}),
                          Unit(H265Nalu::PREFIX_SEI_NUT, {0x05, 0x01, 0x02, 0x80}),
                          Unit(1, Bytes(pSlice->data + 2, pSlice->data + pSlice->size))});
    const ExactCopy data(au);
    EXPECT_EQ(int{kPictureTypeP},
              GetAccessUnitPictureType(scanner.get(), data.begin(), data.size()));
    // Without the slice, the SEI is the last unit and is judged as a slice would be.
    const ExactCopy noSlice(Cat({Unit(H265Nalu::AUD_NUT, {0x50}),
                                 Unit(H265Nalu::PREFIX_SEI_NUT, {0x05, 0x01, 0x02, 0x80})}));
    const int alone = GetAccessUnitPictureType(scanner.get(), noSlice.begin(), noSlice.size());
    const ExactCopy sei(Unit(H265Nalu::PREFIX_SEI_NUT, {0x05, 0x01, 0x02, 0x80}));
    EXPECT_EQ(GetSlicePictureType(scanner.get(), sei.begin() + 4, sei.size() - 4), alone);
}

TEST(PictureTypeProbes, ShortUnits) {
    CMiniParserH265 scanner;
    const ExactCopy four(Bytes{0x02, 0x01, 0xAF, 0x00});
    EXPECT_EQ(int{kPictureTypeOther}, GetSlicePictureType(&scanner, four.begin(), four.size()));
    EXPECT_EQ(0, IsFirstSliceSegment(&scanner, four.begin(), four.size()));
    EXPECT_EQ(int{kPictureTypeOther}, GetSlicePictureType(&scanner, nullptr, 10));
    EXPECT_EQ(0, IsFirstSliceSegment(&scanner, nullptr, 10));
}

}  // namespace
