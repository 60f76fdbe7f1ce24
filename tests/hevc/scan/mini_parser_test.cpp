// The parameter-set scanner's walk over Annex B data (ParseParameterSets) and the stream
// information it sums up (FillStreamInfo), on parameter sets written element by element.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hevc/config_test_support.h"
#include "hevc/nal/nal_unit_type.h"
#include "hevc/scan/mini_parser_h265.h"
#include "hevc/syntax/h265_parse_result.h"
#include "hevc/syntax/heap_array.h"
#include "hevc/syntax/syntax_builders.h"

namespace {

using namespace hevc_test;
using hevc_test::MakePps;
using hevc_test::MakeSps;
using hevc_test::MakeVps;
using hevc_test::PpsSpec;
using hevc_test::SpsSpec;
using hevc_test::VpsSpec;
using vt_test::BitWriter;

const Bytes kSlice = {0xAF, 0x12, 0x34, 0x56, 0x78, 0x9A};  // any slice payload

// Joins the units in the order given. AppendUnit runs here without its fourth argument, which
// gives four-byte start codes; cases that need three-byte ones call it directly.
Bytes Units(std::initializer_list<std::pair<unsigned, Bytes>> units) {
    Bytes out;
    for (const auto& u : units)
        AppendUnit(&out, u.first, u.second);
    return out;
}

// Only the two size fields change; the rest of the SPS keeps the builder's defaults.
SpsSpec SpsOfSize(uint64_t width, uint64_t height) {
    SpsSpec spec;
    spec.pic_width_in_luma_samples = width;
    spec.pic_height_in_luma_samples = height;
    return spec;
}

// One input for the walk. The width is checked for failing results too, so a row also tells
// whether an SPS was taken in before the scan stopped: 2 with 1920 means the SPS was parsed but
// the walk did not complete, 2 with 0 that no SPS was parsed.
struct WalkCase {
    const char* name;
    Bytes data;
    int result;
    uint32_t spsWidth;  // the SPS record's pic_width_in_luma_samples afterwards, 0: not parsed
};

// Builds the shortest PPS at the end of the data that the walk still parses. EightBytePpsAtTheEnd
// cuts one byte from it to get the other side of that limit.
Bytes NineBytePpsAtTheEnd() {
    // 00 00 01, the header and four payload bytes: pps_pic_parameter_set_id 5,
    // pps_seq_parameter_set_id 0, then flags; the rest of the set reads as 0 bits.
    Bytes out = Units({{H265Nalu::VPS_NUT, MakeVps({})}, {H265Nalu::SPS_NUT, MakeSps({})}});
    BitWriter w;
    w.Ue(5);
    w.Ue(0);
    // Ue(5) is 00110 and Ue(0) is 1, so with the seven zeros 13 bits come before the ones. The
    // first four bytes are therefore 34 07 FF FF.
    w.Bits("0000000 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1");
    Bytes payload = w.RawBytes();
    // More than 32 bits were written, so this only cuts and never pads with zero bytes.
    payload.resize(4);
    // The three-byte start code is needed for the count: 3 + 2 + 4 is 9, while a four-byte one
    // would put a further zero byte in front.
    AppendUnit(&out, H265Nalu::PPS_NUT, payload, true);
    return out;
}

// Takes off the last payload byte, which leaves 3 + 2 + 3 = 8 bytes from the start code to the
// end. The VPS and SPS in front are untouched, so the expected width stays 1920.
Bytes EightBytePpsAtTheEnd() {
    Bytes out = NineBytePpsAtTheEnd();
    out.pop_back();
    return out;
}

std::vector<WalkCase> WalkCases() {
    const Bytes vps = MakeVps({});
    const Bytes sps = MakeSps({});
    const Bytes pps = MakePps({});
    // The default SPS is 1920 wide and this one 1280, so the width in the record tells which of
    // the two was parsed last.
    const Bytes sps720 = MakeSps(SpsOfSize(1280, 720));
    // A stream with all three sets in which only the VPS header is damaged. The expected 2
    // together with width 1920 shows that the walk skips the bad unit, goes on to the SPS behind
    // it, and then runs out of data without a VPS.
    Bytes forbiddenVps;
    AppendUnit(&forbiddenVps, H265Nalu::VPS_NUT, vps);
    // Index 4 is the first header byte, right behind the four-byte start code; the flag is its top
    // bit.
    forbiddenVps[4] |= 0x80;  // forbidden_zero_bit
    // The unit is written out by hand: a four-byte start code, then the two header bytes. The type
    // sits one bit up in the first byte, hence the shift; the 1 in the second is
    // nuh_temporal_id_plus1, which may not be 0.
    forbiddenVps.insert(forbiddenVps.end(), {0, 0, 0, 1, H265Nalu::SPS_NUT << 1, 1});
    forbiddenVps.insert(forbiddenVps.end(), sps.begin(), sps.end());
    forbiddenVps.insert(forbiddenVps.end(), {0, 0, 0, 1, H265Nalu::PPS_NUT << 1, 1});
    forbiddenVps.insert(forbiddenVps.end(), pps.begin(), pps.end());
    // Three-byte start codes for the VPS, PPS and slice, a four-byte one for the SPS, so the walk
    // meets a change of length in both directions.
    Bytes mixedStartCodes;
    AppendUnit(&mixedStartCodes, H265Nalu::VPS_NUT, vps, true);
    AppendUnit(&mixedStartCodes, H265Nalu::SPS_NUT, sps);
    AppendUnit(&mixedStartCodes, H265Nalu::PPS_NUT, pps, true);
    AppendUnit(&mixedStartCodes, 1, kSlice, true);
    // The field has three bits, so 7 can be coded and reaches the parser as it is; the refusal
    // comes from the range check and not from a damaged stream.
    SpsSpec refused;
    refused.sps_max_sub_layers_minus1 = 7;  // H.265 7.4.3.2.1: at most 6
    return {
        {"VPS, SPS and PPS before a slice give 0",
         Units({{H265Nalu::VPS_NUT, vps},
                {H265Nalu::SPS_NUT, sps},
                {H265Nalu::PPS_NUT, pps},
                {1, kSlice}}),
         0, 1920},
        {"without a PPS the data ends first: 2",
         Units({{H265Nalu::VPS_NUT, vps}, {H265Nalu::SPS_NUT, sps}, {1, kSlice}}), 2, 1920},
        {"an SPS that ends the data is not parsed: 2",
         Units({{H265Nalu::VPS_NUT, vps}, {H265Nalu::PPS_NUT, pps}, {H265Nalu::SPS_NUT, sps}}), 2,
         0},
        {"a PPS that ends the data is parsed: 0",
         Units({{H265Nalu::VPS_NUT, vps}, {H265Nalu::SPS_NUT, sps}, {H265Nalu::PPS_NUT, pps}}), 0,
         1920},
        {"of two SPSs the record holds the second",
         Units({{H265Nalu::VPS_NUT, vps},
                {H265Nalu::SPS_NUT, sps},
                {H265Nalu::SPS_NUT, sps720},
                {H265Nalu::PPS_NUT, pps}}),
         0, 1280},
        {"nothing behind the third kind is read",
         Units({{H265Nalu::VPS_NUT, vps},
                {H265Nalu::SPS_NUT, sps},
                {H265Nalu::PPS_NUT, pps},
                {H265Nalu::SPS_NUT, sps720}}),
         0, 1920},
        {"a slice before the sets is passed over",
         Units({{1, kSlice},
                {H265Nalu::VPS_NUT, vps},
                {H265Nalu::SPS_NUT, sps},
                {H265Nalu::PPS_NUT, pps}}),
         0, 1920},
        {"a start code with eight bytes up to the end ends the scan: 2", EightBytePpsAtTheEnd(), 2,
         1920},
        {"a PPS with nine bytes up to the end is parsed: 0", NineBytePpsAtTheEnd(), 0, 1920},
        {"a VPS with the forbidden bit set is no VPS: 2", forbiddenVps, 2, 1920},
        {"three- and four-byte start codes mixed", mixedStartCodes, 0, 1920},
        {"a refused SPS is returned at once",
         Units({{H265Nalu::VPS_NUT, vps},
                {H265Nalu::SPS_NUT, MakeSps(refused)},
                {H265Nalu::PPS_NUT, pps}}),
         kH265ParseRefused, 0},
        {"no start code: 2", Bytes(64, 0xA5), 2, 0},
        {"a start code with one byte after it: 2", {0x00, 0x00, 0x01, 0x40}, 2, 0},
        {"only zero bytes: 2", Bytes(32, 0x00), 2, 0},
    };
}

TEST(MiniParserWalk, Cases) {
    for (const WalkCase& c : WalkCases()) {
        SCOPED_TRACE(c.name);
        const ExactCopy data(c.data);
        // Each case needs a new scanner: the sets stay in its members after a parse, and an
        // expected width of 0 would fail on an SPS left from an earlier row.
        std::unique_ptr<CMiniParserH265> scanner(new CMiniParserH265());
        StreamInfo info;
        EXPECT_EQ(c.result, scanner->ParseParameterSets(&info, data.begin(), data.size()));
        EXPECT_EQ(c.spsWidth, scanner->m_Sps.pic_width_in_luma_samples);
    }
}

// The result alone would not show that the short payload was really decoded. Id 5 does, since it
// differs from the 0 that an empty payload would give.
TEST(MiniParserWalk, NineBytePpsIsReadFromItsBytes) {
    const ExactCopy data(NineBytePpsAtTheEnd());
    CMiniParserH265 scanner;
    StreamInfo info;
    ASSERT_EQ(0, scanner.ParseParameterSets(&info, data.begin(), data.size()));
    EXPECT_EQ(5, scanner.m_Pps.pps_pic_parameter_set_id);
}

// Each call breaks one condition only: a null pointer with a non-zero length, then a valid pointer
// with length 0. Both must end like data that runs out, not as a parse error.
TEST(MiniParserWalk, NullAndEmptyDataEndFirst) {
    CMiniParserH265 scanner;
    StreamInfo info;
    EXPECT_EQ(kScanIncomplete, scanner.ParseParameterSets(&info, nullptr, 10));
    const uint8_t byte = 0;
    EXPECT_EQ(kScanIncomplete, scanner.ParseParameterSets(&info, &byte, 0));
}

// Ignores both sizes and fails each request, as an allocator without memory would.
void* RefuseAllocation(size_t, size_t) {
    return nullptr;
}

// Needs a PPS whose parse asks for an array, which the explicit tile sizes bring about; the
// default PPS has no such tile lists.
TEST(MiniParserWalk, ArrayAllocationFailureIsReturned) {
    PpsSpec tiles;
    tiles.tiles = [](BitWriter& w) {
        w.Flag(true);   // tiles_enabled_flag
        w.Flag(false);  // entropy_coding_sync_enabled_flag
        // A value of 1 means two columns, and likewise two rows below. Only the first size of each
        // is coded, as the last one takes what is left of the picture, so one entry per list
        // follows.
        w.Ue(1);        // num_tile_columns_minus1
        w.Ue(1);        // num_tile_rows_minus1
        w.Flag(false);  // uniform_spacing_flag: the widths are in the stream
        w.Ue(0);        // column_width_minus1[0]
        w.Ue(0);        // row_height_minus1[0]
        w.Flag(true);   // loop_filter_across_tiles_enabled_flag
    };
    const ExactCopy data(Units({{H265Nalu::VPS_NUT, MakeVps({})},
                                {H265Nalu::SPS_NUT, MakeSps({})},
                                {H265Nalu::PPS_NUT, MakePps(tiles)}}));
    CMiniParserH265 scanner;
    StreamInfo info;
    // The hook is in force for this one parse only. The test data is built before it, and the
    // result is kept in a variable so that the old hook is back before anything is checked.
    const HeapArrayAllocHook previous = SetHeapArrayAllocHook(RefuseAllocation);
    const int result = scanner.ParseParameterSets(&info, data.begin(), data.size());
    SetHeapArrayAllocHook(previous);
    EXPECT_EQ(E_OUTOFMEMORY, result);
    // The same scanner must work again once memory is there: the failed parse may leave nothing
    // behind that spoils the next one.
    EXPECT_EQ(0, scanner.ParseParameterSets(&info, data.begin(), data.size()));
}

// VUI with only the parts a case sets: aspect ratio, then timing.
struct Vui {
    // An int, because the coded field takes up all of 0 to 255 and "absent" needs a value outside
    // it.
    int aspect_ratio_idc = -1;  // -1: aspect_ratio_info_present_flag 0
    unsigned sar_width = 0, sar_height = 0;
    bool timing = false;
    uint32_t vui_num_units_in_tick = 0, vui_time_scale = 0;
};

// Returns a writer that runs later, when MakeSps builds the set. It captures v by value because
// Aspect and VuiTiming pass a local that is gone by then. The elements carry no tags, so their
// order and widths must follow the VUI syntax exactly.
hevc_test::Part WriteVui(const Vui& v) {
    return [v](BitWriter& w) {
        w.Flag(true);  // vui_parameters_present_flag
        w.Flag(v.aspect_ratio_idc >= 0);
        if (v.aspect_ratio_idc >= 0) {
            w.U(8, static_cast<uint64_t>(v.aspect_ratio_idc));
            // Only idc 255 is followed by a coded width and height. Writing them for another value
            // would shift each later element by 32 bits.
            if (v.aspect_ratio_idc == 255) {
                w.U(16, v.sar_width);
                w.U(16, v.sar_height);
            }
        }
        // Zeros in these flags mean that none of the optional fields they announce follow, so the
        // timing flag comes directly after them.
        w.Bits("0 0 0");    // overscan_info, video_signal_type, chroma_loc_info present
        w.Bits("0 0 0 0");  // neutral_chroma, field_seq, frame_field_info, default_display_window
        w.Flag(v.timing);
        if (v.timing) {
            w.U(32, v.vui_num_units_in_tick);
            w.U(32, v.vui_time_scale);
            w.Flag(false);  // vui_poc_proportional_to_timing_flag
            w.Flag(false);  // vui_hrd_parameters_present_flag
        }
        w.Flag(false);  // bitstream_restriction_flag
    };
}

// One change to the default sets and the stream information expected from it. Rows that are
// refused expect zeros throughout, and rows without a sample aspect expect 0 for both of its
// sizes.
struct InfoCase {
    const char* name;
    std::function<void(VpsSpec*, SpsSpec*)> setup;
    int result;
    int width, height;
    double frameRate;
    int hasSampleAspect, sarWidth, sarHeight;
};

// Offsets count chroma units, so the format scales them. On the 1920x1088 picture set here, a
// bottom offset of 4 takes 2 x 4 rows in 4:2:0 and leaves 1080, but 1 x 4 in 4:4:4, leaving 1084.
// Offsets 480 and 480 in 4:2:0 take 2 x 960 = 1920 columns, the whole width, which is refused.
void Crop(SpsSpec* s, uint64_t chroma, uint64_t left, uint64_t right, uint64_t top,
          uint64_t bottom) {
    s->chroma_format_idc = chroma;
    s->pic_width_in_luma_samples = 1920;
    s->pic_height_in_luma_samples = 1088;
    s->conformance_window_flag = true;
    s->conf_win_offsets[0] = left;
    s->conf_win_offsets[1] = right;
    s->conf_win_offsets[2] = top;
    s->conf_win_offsets[3] = bottom;
}

// The tick comes before the scale: (1001, 60000) is 60000 / 1001, about 59.94. The present flag is
// set even for zero values, so those rows test the values and not missing timing.
void Timing(VpsSpec* v, uint32_t tick, uint32_t scale) {
    v->vps_timing_info_present_flag = true;
    v->vps_num_units_in_tick = tick;
    v->vps_time_scale = scale;
}

// Replaces the whole VUI writer, so it cannot be combined with VuiTiming on one SPS: the later
// call wins. The sizes reach the stream only for idc 255.
void Aspect(SpsSpec* s, int idc, unsigned w = 0, unsigned h = 0) {
    Vui v;
    v.aspect_ratio_idc = idc;
    v.sar_width = w;
    v.sar_height = h;
    s->vui = WriteVui(v);
}

// Also replaces the VUI as a whole; the aspect ratio stays absent.
void VuiTiming(SpsSpec* s, uint32_t tick, uint32_t scale) {
    Vui v;
    v.timing = true;
    v.vui_num_units_in_tick = tick;
    v.vui_time_scale = scale;
    s->vui = WriteVui(v);
}

// Sizes: H.265 7.4.3.2.1 and Table 6-1 (SubWidthC 2 for 4:2:0 and 4:2:2, SubHeightC 2
// for 4:2:0 only). Rates: time_scale / num_units_in_tick. Aspects: H.265 Table E.1.
const InfoCase kInfoCases[] = {
    {"1920x1088 4:2:0 with bottom offset 4 shows 1920x1080",
     [](VpsSpec*, SpsSpec* s) { Crop(s, 1, 0, 0, 0, 4); }, 0, 1920, 1080, 30.0, 0, 0, 0},
    {"the same offset in 4:4:4 shows 1920x1084",
     [](VpsSpec*, SpsSpec* s) { Crop(s, 3, 0, 0, 0, 4); }, 0, 1920, 1084, 30.0, 0, 0, 0},
    {"4:2:2 crops 2 x (1 + 1) columns and 1 x 4 rows",
     [](VpsSpec*, SpsSpec* s) { Crop(s, 2, 1, 1, 0, 4); }, 0, 1916, 1084, 30.0, 0, 0, 0},
    {"4:0:0 crops 1 x 3 columns", [](VpsSpec*, SpsSpec* s) { Crop(s, 0, 0, 3, 0, 0); }, 0, 1917,
     1088, 30.0, 0, 0, 0},
    {"a window as wide as the picture is refused",
     [](VpsSpec*, SpsSpec* s) { Crop(s, 1, 480, 480, 0, 0); }, kH265ParseRefused, 0, 0, 0.0, 0, 0,
     0},
    {"a window taller than the picture is refused",
     [](VpsSpec*, SpsSpec* s) { Crop(s, 1, 0, 0, 0, 545); }, kH265ParseRefused, 0, 0, 0.0, 0, 0, 0},
    // 2 x (2^31 + 2^31) is 2^33: 0 in 32-bit arithmetic.
    {"offsets whose crop passes 32 bits are refused",
     [](VpsSpec*, SpsSpec* s) { Crop(s, 1, 0x80000000u, 0x80000000u, 0, 0); }, kH265ParseRefused, 0,
     0, 0.0, 0, 0, 0},
    {"VPS timing 60000 / 1001", [](VpsSpec* v, SpsSpec*) { Timing(v, 1001, 60000); }, 0, 1920, 1080,
     60000.0 / 1001.0, 0, 0, 0},
    {"no timing anywhere: 30", [](VpsSpec*, SpsSpec*) {}, 0, 1920, 1080, 30.0, 0, 0, 0},
    {"VPS timing with a zero tick: 30", [](VpsSpec* v, SpsSpec*) { Timing(v, 0, 60000); }, 0, 1920,
     1080, 30.0, 0, 0, 0},
    {"VPS timing with a zero time scale: 30", [](VpsSpec* v, SpsSpec*) { Timing(v, 1001, 0); }, 0,
     1920, 1080, 30.0, 0, 0, 0},
    {"VUI timing 25 / 1 without VPS timing", [](VpsSpec*, SpsSpec* s) { VuiTiming(s, 1, 25); }, 0,
     1920, 1080, 25.0, 0, 0, 0},
    {"VUI timing with a zero tick: 30", [](VpsSpec*, SpsSpec* s) { VuiTiming(s, 0, 25); }, 0, 1920,
     1080, 30.0, 0, 0, 0},
    {"a zero-tick VPS timing leaves the VUI's 25",
     [](VpsSpec* v, SpsSpec* s) {
         // The VPS timing is present but cannot be divided out, so the rate has to come from the
         // VUI's 25 / 1 instead of the default 30.
         Timing(v, 0, 60000);
         VuiTiming(s, 1, 25);
     },
     0, 1920, 1080, 25.0, 0, 0, 0},
    {"VPS timing goes before the VUI's",
     [](VpsSpec* v, SpsSpec* s) {
         // Both timings are usable and give different rates, 59.94 and 25, so the result shows
         // which is asked first.
         Timing(v, 1001, 60000);
         VuiTiming(s, 1, 25);
     },
     0, 1920, 1080, 60000.0 / 1001.0, 0, 0, 0},
    {"aspect_ratio_idc 1 (square) is no sample aspect", [](VpsSpec*, SpsSpec* s) { Aspect(s, 1); },
     0, 1920, 1080, 30.0, 0, 0, 0},
    {"aspect_ratio_idc 2 is 12:11", [](VpsSpec*, SpsSpec* s) { Aspect(s, 2); }, 0, 1920, 1080, 30.0,
     1, 12, 11},
    {"aspect_ratio_idc 4 is 16:11", [](VpsSpec*, SpsSpec* s) { Aspect(s, 4); }, 0, 1920, 1080, 30.0,
     1, 16, 11},
    {"aspect_ratio_idc 14 is 4:3", [](VpsSpec*, SpsSpec* s) { Aspect(s, 14); }, 0, 1920, 1080, 30.0,
     1, 4, 3},
    {"aspect_ratio_idc 16 is 2:1", [](VpsSpec*, SpsSpec* s) { Aspect(s, 16); }, 0, 1920, 1080, 30.0,
     1, 2, 1},
    {"aspect_ratio_idc 255 is the coded 64:45",
     [](VpsSpec*, SpsSpec* s) { Aspect(s, 255, 64, 45); }, 0, 1920, 1080, 30.0, 1, 64, 45},
    {"aspect_ratio_idc 0 (unspecified) is no sample aspect",
     [](VpsSpec*, SpsSpec* s) { Aspect(s, 0); }, 0, 1920, 1080, 30.0, 0, 0, 0},
    {"aspect_ratio_idc 17 (reserved) is no sample aspect",
     [](VpsSpec*, SpsSpec* s) { Aspect(s, 17); }, 0, 1920, 1080, 30.0, 0, 0, 0},
};

// Sends each row through the complete walk, not just FillStreamInfo, so refusals are seen as
// ParseParameterSets returns them.
TEST(MiniParserStreamInfo, Cases) {
    for (const InfoCase& c : kInfoCases) {
        SCOPED_TRACE(c.name);
        VpsSpec vps;
        SpsSpec sps;
        c.setup(&vps, &sps);
        const ExactCopy data(Units({{H265Nalu::VPS_NUT, MakeVps(vps)},
                                    {H265Nalu::SPS_NUT, MakeSps(sps)},
                                    {H265Nalu::PPS_NUT, MakePps({})}}));
        std::unique_ptr<CMiniParserH265> scanner(new CMiniParserH265());
        StreamInfo info;
        info.width = -1;  // a refusal leaves the record cleared
        // An ASSERT leaves the test function, so the first row with a wrong result ends the table
        // and later rows do not run.
        ASSERT_EQ(c.result, scanner->ParseParameterSets(&info, data.begin(), data.size()));
        EXPECT_EQ(c.width, info.width);
        EXPECT_EQ(c.height, info.height);
        // Allows for rounding in the last places, as 60000 / 1001 has no exact double.
        EXPECT_DOUBLE_EQ(c.frameRate, info.frameRate);
        EXPECT_EQ(c.hasSampleAspect, info.hasSampleAspect);
        EXPECT_EQ(c.sarWidth, info.sarWidth);
        EXPECT_EQ(c.sarHeight, info.sarHeight);
        if (c.result == 0) {
            // The builders write 8-bit Main, level 4 (120), progressive.
            EXPECT_EQ(8, info.bitDepthLuma);
            EXPECT_EQ(8, info.bitDepthChroma);
            EXPECT_EQ(1, info.profile);
            EXPECT_EQ(120, info.level);
            EXPECT_EQ(0, info.interlaced);
            EXPECT_EQ(0, info.reserved1);
            EXPECT_EQ(1, info.reserved2);
        }
    }
}

}  // namespace

namespace {

// The single-set parses on the main_idr clip's own units (ffprobe: 176x144, level 60).
TEST(MiniParserSingleSets, ParseEachPayload) {
    bool ok = false;
    const Bytes stream = ReadClipFile("main_idr", ".h265", &ok);
    ASSERT_TRUE(ok);
    const std::vector<vt_test::NalUnitSpan> sets = LeadingParameterSets(stream);
    // The parse calls below expect one set of each kind, with the VPS first as the clip has it.
    ASSERT_EQ(3u, sets.size());
    std::unique_ptr<CMiniParserH265> scanner(new CMiniParserH265());
    // A new scanner marks its VPS as absent with this id, so the 0 checked after the loop can only
    // come from the parsed unit.
    EXPECT_EQ(kH265NoVps, scanner->m_Vps.vps_video_parameter_set_id);
    for (const vt_test::NalUnitSpan& unit : sets) {
        // The single-set parses take the payload alone, so the two bytes of the NAL unit header
        // are left out.
        const ExactCopy payload(unit.data + 2, unit.size - 2);
        if (unit.Type() == H265Nalu::VPS_NUT)
            EXPECT_EQ(0, scanner->ParseVpsRbsp(payload.begin(), payload.size()));
        else if (unit.Type() == H265Nalu::SPS_NUT)
            EXPECT_EQ(0, scanner->ParseSpsRbsp(payload.begin(), payload.size()));
        else
            EXPECT_EQ(0, scanner->ParsePpsRbsp(payload.begin(), payload.size()));
    }
    EXPECT_EQ(0, scanner->m_Vps.vps_video_parameter_set_id);
    EXPECT_EQ(60, scanner->m_Vps.profile_tier_level.general_level_idc);
    EXPECT_EQ(176u, scanner->m_Sps.pic_width_in_luma_samples);
    EXPECT_EQ(144u, scanner->m_Sps.pic_height_in_luma_samples);
    StreamInfo info;
    // Called directly here, since no walk has run to fill the record; it works from the sets the
    // three parses left in the scanner.
    EXPECT_EQ(0, scanner->FillStreamInfo(&info));
    EXPECT_EQ(176, info.width);
    // The default without timing is 30, so 25 must come from the clip's own sets.
    EXPECT_EQ(25.0, info.frameRate);
    // An empty payload reads as zero bits: no failure (short data is never one).
    EXPECT_EQ(0, scanner->ParsePpsRbsp(nullptr, 0));
}

}  // namespace
