// The start of slice_segment_header, read with hand-made SPS and PPS records.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "hevc/nal/nal_unit_type.h"
#include "hevc/syntax/h265_parameter_sets.h"
#include "hevc/syntax/syntax_builders.h"

namespace {

using namespace hevc_test;

// Checks ParseSliceHeaderStart on slice headers written bit by bit. In the table test each case
// adjusts a default SPS and PPS, both are built and parsed into records, and the slice bits are
// then read against those records, since they decide which elements are present and how wide they
// are. A second test fills the records directly to reach the colour plane and data that ends
// early, and a third checks how slice_type maps to a picture type.
struct Case {
    const char* name;
    unsigned nalUnitType;
    std::function<void(SpsSpec&)> sps;
    std::function<void(PpsSpec&)> pps;
    Part bits;
    H265SliceHeaderInfo expected;
};

// Takes the values in the order the table lists them. slice_pic_parameter_set_id and
// colour_plane_id are not set here; the table test compares the first with a constant 0 and leaves
// the second alone.
H265SliceHeaderInfo Info(uint8_t first, uint8_t noOutput, uint8_t dependent, uint32_t address,
                         uint32_t sliceType, uint8_t picOutput, uint32_t poc, uint8_t stRpsSps) {
    H265SliceHeaderInfo i;
    i.first_slice_segment_in_pic_flag = first;
    i.no_output_of_prior_pics_flag = noOutput;
    i.dependent_slice_segment_flag = dependent;
    i.slice_segment_address = address;
    i.slice_type = sliceType;
    i.pic_output_flag = picOutput;
    i.slice_pic_order_cnt_lsb = poc;
    i.short_term_ref_pic_set_sps_flag = stRpsSps;
    return i;
}

// The table test calls both hooks without testing for an empty std::function, which would throw,
// so a case with nothing to change still needs a callable.
void NoChange(SpsSpec&) {}
void NoChangePps(PpsSpec&) {}

// The default SPS is 1920 x 1080 with 64 x 64 blocks (9 address bits) and 8-bit POC lsbs.
const Case kCases[] = {
    {"IDR: no_output_of_prior_pics_flag read, no POC", H265Nalu::IDR_W_RADL, NoChange, NoChangePps,
     [](BitWriter& w) {
         // first_slice_segment_in_pic_flag, then no_output_of_prior_pics_flag, which is present
         // only for IRAP types such as IDR and CRA. The two ue(v) codes after it are the PPS id
         // and slice_type.
         w.Bits("1 1");
         w.Ue(0);
         w.Ue(2);
         w.Bits("11111111 1");  // not part of the start
     },
     Info(1, 1, 0, 0, 2, 0, 0, 0)},
    {"IDR_N_LP: no POC either", H265Nalu::IDR_N_LP, NoChange, NoChangePps,
     [](BitWriter& w) {
         w.Bits("1 0");
         w.Ue(0);
         w.Ue(2);
         // If a POC were read by mistake it would come out as 255 and not the expected 0.
         w.Bits("11111111 1");
     },
     Info(1, 0, 0, 0, 2, 0, 0, 0)},
    {"CRA: POC and short_term_ref_pic_set_sps_flag", H265Nalu::CRA_NUT, NoChange, NoChangePps,
     [](BitWriter& w) {
         // A CRA picture is IRAP but not IDR, so it carries both the no_output flag and a POC.
         w.Bits("1 0");
         w.Ue(0);
         w.Ue(2);
         w.U(8, 200);
         w.Flag(true);
     },
     Info(1, 0, 0, 0, 2, 0, 200, 1)},
    {"non-first P slice: a 9-bit slice_segment_address", H265Nalu::TRAIL_R, NoChange, NoChangePps,
     [](BitWriter& w) {
         w.Flag(false);
         w.Ue(0);
         // 1920 / 64 = 30 and 1080 / 64 rounds up to 17, giving 510 blocks. Ceil(Log2(510)) is 9,
         // and 300 needs all nine bits.
         w.U(9, 300);
         w.Ue(1);
         w.U(8, 77);
         w.Flag(true);
     },
     Info(0, 0, 0, 300, 1, 0, 77, 1)},
    {"a dependent slice segment stops after its address", H265Nalu::TRAIL_R, NoChange,
     [](PpsSpec& p) { p.dependent_slice_segments_enabled_flag = true; },
     [](BitWriter& w) {
         w.Flag(false);
         w.Ue(0);
         w.Flag(true);
         w.U(9, 5);
         // Read on as an independent slice, 010 would give slice_type 1 and the ones after it a
         // POC of 255. The expected zeros show that neither is read.
         w.Bits("010 11111111");
     },
     Info(0, 0, 1, 5, 0, 0, 0, 0)},
    {"slice_reserved_flag bits skipped, pic_output_flag read", H265Nalu::TRAIL_R, NoChange,
     [](PpsSpec& p) {
         p.num_extra_slice_header_bits = 2;
         p.output_flag_present_flag = true;
     },
     [](BitWriter& w) {
         w.Flag(true);
         w.Ue(0);
         // Two reserved bits, as num_extra_slice_header_bits says. If they were not skipped, the
         // first would pass for slice_type 0 and the second for pic_output_flag 1, and only the
         // POC would give it away: 11000000, or 192, in place of 3.
         w.Bits("11");
         w.Ue(0);  // B
         w.Flag(true);
         w.U(8, 3);
         w.Flag(false);
     },
     Info(1, 0, 0, 0, 0, 1, 3, 0)},
    // 2^20 x 2^20 with 16 x 16 blocks: 32 address bits.
    {"a 32-bit slice_segment_address", H265Nalu::TRAIL_R,
     [](SpsSpec& s) {
         s.pic_width_in_luma_samples = 1u << 20;
         s.pic_height_in_luma_samples = 1u << 20;
         s.log2_diff_max_min_luma_coding_block_size = 1;
     },
     NoChangePps,
     [](BitWriter& w) {
         w.Flag(false);
         w.Ue(0);
         // 2^20 / 16 = 2^16 blocks each way, 2^32 in all, so addresses run to 0xFFFFFFFF and the
         // count itself does not fit in 32 bits.
         w.U(32, 0xFFFFFFFE);
         w.Ue(1);
         w.U(8, 9);
         w.Flag(true);
     },
     Info(0, 0, 0, 0xFFFFFFFE, 1, 0, 9, 1)},
    {"a 259-bit slice_pic_order_cnt_lsb keeps its last 32 bits", H265Nalu::TRAIL_R,
     [](SpsSpec& s) { s.log2_max_pic_order_cnt_lsb_minus4 = 255; }, NoChangePps,
     [](BitWriter& w) {
         w.Flag(true);
         w.Ue(0);
         w.Ue(1);
         // 255 + 4 = 259 bits, written as 227 + 32. The leading ones must all be consumed yet
         // leave no trace in the result.
         w.U(227, ~uint64_t(0));
         w.U(32, 0xCAFEBABE);
         w.Flag(true);
     },
     Info(1, 0, 0, 0, 1, 0, 0xCAFEBABE, 1)},
};

// The SPS and PPS go through the real parser because the slice parse relies on values derived
// there, such as the address bit count. A failed ASSERT ends the whole table, not just the current
// case.
TEST(H265SliceHeaderStart, Table) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SpsSpec spsSpec;
        c.sps(spsSpec);
        const std::vector<uint8_t> spsBytes = MakeSps(spsSpec);
        std::unique_ptr<H265SpsRecord> sps(new H265SpsRecord());
        CRbspBitReader spsReader(spsBytes.data(), spsBytes.data() + spsBytes.size());
        ASSERT_EQ(S_OK, spsReader.ParseSps(sps.get()));
        PpsSpec ppsSpec;
        c.pps(ppsSpec);
        const std::vector<uint8_t> ppsBytes = MakePps(ppsSpec);
        H265PpsRecord pps;
        CRbspBitReader ppsReader(ppsBytes.data(), ppsBytes.data() + ppsBytes.size());
        ASSERT_EQ(S_OK, ppsReader.ParsePps(&pps));

        BitWriter w;
        c.bits(w);
        const std::vector<uint8_t> bytes = w.Payload();
        CRbspBitReader reader(bytes.data(), bytes.data() + bytes.size());
        H265SliceHeaderInfo info;
        // This matters most for the dependent slice segment, whose bits hold no slice_type: its
        // expected 0 can only come from the clearing.
        info.slice_type = 0xFFFFFFFF;  // cleared by the parse
        ASSERT_EQ(S_OK, reader.ParseSliceHeaderStart(&info, c.nalUnitType, sps.get(), &pps));
        const H265SliceHeaderInfo& e = c.expected;
        EXPECT_EQ(e.first_slice_segment_in_pic_flag, info.first_slice_segment_in_pic_flag);
        EXPECT_EQ(e.no_output_of_prior_pics_flag, info.no_output_of_prior_pics_flag);
        EXPECT_EQ(0u, info.slice_pic_parameter_set_id);
        EXPECT_EQ(e.dependent_slice_segment_flag, info.dependent_slice_segment_flag);
        EXPECT_EQ(e.slice_segment_address, info.slice_segment_address);
        EXPECT_EQ(e.slice_type, info.slice_type);
        EXPECT_EQ(e.pic_output_flag, info.pic_output_flag);
        EXPECT_EQ(e.slice_pic_order_cnt_lsb, info.slice_pic_order_cnt_lsb);
        EXPECT_EQ(e.short_term_ref_pic_set_sps_flag, info.short_term_ref_pic_set_sps_flag);
    }
}

// The records are filled by hand without an SPS parse, so no address bit count is derived. Both
// inputs set first_slice_segment_in_pic_flag, which means no address is read.
TEST(H265SliceHeaderStart, SeparateColourPlaneAndShortData) {
    std::unique_ptr<H265SpsRecord> sps(new H265SpsRecord());
    sps->separate_colour_plane_flag = 1;
    // 0 + 4 gives a 4-bit POC, wide enough for the 9 written below.
    sps->log2_max_pic_order_cnt_lsb_minus4 = 0;
    H265PpsRecord pps;
    BitWriter w;
    w.Flag(true);
    w.Ue(3);  // slice_pic_parameter_set_id
    w.Ue(1);
    w.U(2, 2);  // colour_plane_id
    w.U(4, 9);
    const std::vector<uint8_t> bytes = w.Payload();
    H265SliceHeaderInfo info;
    CRbspBitReader reader(bytes.data(), bytes.data() + bytes.size());
    ASSERT_EQ(S_OK, reader.ParseSliceHeaderStart(&info, H265Nalu::TRAIL_R, sps.get(), &pps));
    EXPECT_EQ(3u, info.slice_pic_parameter_set_id);
    EXPECT_EQ(2, info.colour_plane_id);
    EXPECT_EQ(9u, info.slice_pic_order_cnt_lsb);

    // One byte 80: the flag, then seven zero bits and the end: ue(v) gives 2^7 - 1; what
    // follows reads as 0.
    const uint8_t shortData = 0x80;
    // info is reused on purpose: it still holds PPS id 3, slice_type 1 and POC 9, so the zeros
    // expected below also show that old values do not survive.
    CRbspBitReader shortReader(&shortData, &shortData + 1);
    // Running out of data is not an error for this parse; it still returns S_OK.
    ASSERT_EQ(S_OK, shortReader.ParseSliceHeaderStart(&info, H265Nalu::TRAIL_R, sps.get(), &pps));
    EXPECT_EQ(1, info.first_slice_segment_in_pic_flag);
    EXPECT_EQ(127u, info.slice_pic_parameter_set_id);
    EXPECT_EQ(0u, info.slice_type);
    EXPECT_EQ(0u, info.slice_pic_order_cnt_lsb);
}

TEST(H265SliceHeaderStart, PictureType) {
    // Hides the table's Case and kCases inside this test. slice_type 2 (I) maps to 1, 1 (P) to 2
    // and 0 (B) to 3, while values outside 0 to 2 give 6.
    struct Case {
        uint32_t slice_type;
        int pictureType;
    } const kCases[] = {{2, 1}, {1, 2}, {0, 3}, {3, 6}, {0xFFFFFFFF, 6}};
    for (const Case& c : kCases) {
        H265SliceHeaderInfo info;
        info.slice_type = c.slice_type;
        EXPECT_EQ(c.pictureType, info.GetPictureType()) << c.slice_type;
    }
}

}  // namespace
