// The SPS parse: the slice-address bit count, reference picture sets with their derived
// lists, long-term entries and the VUI, from hand-made sets whose values are worked out
// beside them.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "hevc/syntax/h265_parameter_sets.h"
#include "hevc/syntax/syntax_builders.h"

namespace {

using namespace hevc_test;

std::unique_ptr<H265SpsRecord> Parse(const std::vector<uint8_t>& payload, HRESULT* hr) {
    std::unique_ptr<H265SpsRecord> sps(new H265SpsRecord());
    CRbspBitReader reader(payload.data(), payload.data() + payload.size());
    *hr = reader.ParseSps(sps.get());
    return sps;
}

std::unique_ptr<H265SpsRecord> ParseOk(const SpsSpec& spec) {
    HRESULT hr = E_FAIL;
    std::unique_ptr<H265SpsRecord> sps = Parse(MakeSps(spec), &hr);
    EXPECT_EQ(S_OK, hr);
    // The last element read: everything before it was read in step.
    EXPECT_EQ(1, sps->sps_extension_present_flag);
    return sps;
}

struct AddressBitsCase {
    const char* name;
    uint64_t width, height;
    uint64_t log2_min_minus3, log2_diff;
    uint32_t bits;
};

// Ceil(Log2(PicWidthInCtbsY * PicHeightInCtbsY)), H.265 7.4.7.1.
const AddressBitsCase kAddressBitsCases[] = {
    {"1920 x 1080, 64 x 64: 30 x 17 = 510 blocks", 1920, 1080, 0, 3, 9},
    {"1280 x 720, 64 x 64: 20 x 12 = 240 blocks", 1280, 720, 0, 3, 8},
    {"64 x 64, 64 x 64: one block", 64, 64, 0, 3, 0},
    {"1920 x 1080, 16 x 16: 120 x 68 = 8160 blocks", 1920, 1080, 0, 1, 13},
    {"176 x 144, 32 x 32: 6 x 5 = 30 blocks", 176, 144, 1, 1, 5},
    {"65 x 64, 64 x 64: 2 blocks", 65, 64, 3, 0, 1},
    {"2^20 x 2^20, 16 x 16: 2^32 blocks", 1u << 20, 1u << 20, 1, 0, 32},
};

TEST(H265SpsParser, SliceAddressBits) {
    for (const AddressBitsCase& c : kAddressBitsCases) {
        SCOPED_TRACE(c.name);
        SpsSpec s;
        s.pic_width_in_luma_samples = c.width;
        s.pic_height_in_luma_samples = c.height;
        s.log2_min_luma_coding_block_size_minus3 = c.log2_min_minus3;
        s.log2_diff_max_min_luma_coding_block_size = c.log2_diff;
        EXPECT_EQ(c.bits, ParseOk(s)->slice_segment_address_bits);
    }
}

TEST(H265SpsParser, ConformanceWindowAndSubLayerOrdering) {
    SpsSpec s;
    EXPECT_EQ(0u, ParseOk(s)->conf_win_left_offset);
    s.conformance_window_flag = true;
    s.conf_win_offsets[0] = 1;
    s.conf_win_offsets[1] = 2;
    s.conf_win_offsets[2] = 3;
    s.conf_win_offsets[3] = 4;
    s.sps_max_sub_layers_minus1 = 2;
    s.sps_sub_layer_ordering_info_present_flag = false;
    std::unique_ptr<H265SpsRecord> sps = ParseOk(s);
    EXPECT_EQ(1u, sps->conf_win_left_offset);
    EXPECT_EQ(2u, sps->conf_win_right_offset);
    EXPECT_EQ(3u, sps->conf_win_top_offset);
    EXPECT_EQ(4u, sps->conf_win_bottom_offset);
    // Only the highest sub-layer's entry is present; the builder writes 4 + i, 2 + i, 1 + i.
    EXPECT_EQ(0u, sps->sps_max_dec_pic_buffering_minus1[0]);
    EXPECT_EQ(0u, sps->sps_max_dec_pic_buffering_minus1[1]);
    EXPECT_EQ(6u, sps->sps_max_dec_pic_buffering_minus1[2]);
    EXPECT_EQ(4u, sps->sps_max_num_reorder_pics[2]);
    EXPECT_EQ(3u, sps->sps_max_latency_increase_plus1[2]);
}

// Explicit st_ref_pic_set: negatives then positives, each (delta_poc_minus1, used).
struct Pic {
    uint64_t delta_poc_minus1;
    bool used;
};
Part Explicit(std::vector<Pic> s0, std::vector<Pic> s1, bool first = false) {
    return [=](BitWriter& w) {
        if (!first)
            w.Flag(false);  // inter_ref_pic_set_prediction_flag
        w.Ue(s0.size());
        w.Ue(s1.size());
        for (const Pic& p : s0) {
            w.Ue(p.delta_poc_minus1);
            w.Flag(p.used);
        }
        for (const Pic& p : s1) {
            w.Ue(p.delta_poc_minus1);
            w.Flag(p.used);
        }
    };
}
// A predicted set (within an SPS: no delta_idx_minus1) with its flag string, written as
// used_by_curr_pic_flag[j] and, after a 0, use_delta_flag[j].
Part Predicted(bool delta_rps_sign, uint64_t abs_delta_rps_minus1, const char* flags) {
    return [=](BitWriter& w) {
        w.Flag(true);
        w.Flag(delta_rps_sign);
        w.Ue(abs_delta_rps_minus1);
        w.Bits(flags);
    };
}
Part Sets(std::vector<Part> sets) {
    return [=](BitWriter& w) {
        w.Ue(sets.size());
        for (const Part& p : sets)
            p(w);
    };
}

struct RpsCase {
    const char* name;
    std::vector<Part> sets;
    unsigned idx;  // the set checked
    std::vector<int32_t> s0, s1;
    std::vector<int32_t> used0, used1;
};

const RpsCase kRpsCases[] = {
    // DeltaPocS0[0] = -(0 + 1) = -1, DeltaPocS0[1] = -1 - (1 + 1) = -3 (H.265 7-65).
    {"explicit: delta_poc_s0_minus1 {0, 1} gives {-1, -3}",
     {Explicit({{0, true}, {1, false}}, {}, true)},
     0,
     {-1, -3},
     {},
     {1, 0},
     {}},
    // DeltaPocS1[0] = 2 + 1 = 3, DeltaPocS1[1] = 3 + 0 + 1 = 4 (H.265 7-66).
    {"explicit set 3: delta_poc_s1_minus1 {2, 0} gives {3, 4}",
     {Explicit({{0, true}}, {}, true), Explicit({{1, true}}, {}), Explicit({}, {{0, true}}),
      Explicit({}, {{2, true}, {0, false}})},
     3,
     {},
     {3, 4},
     {},
     {1, 0}},
    {"delta_poc_s0_minus1 32767 is kept whole: -32768",
     {Explicit({{32767, true}}, {}, true)},
     0,
     {-32768},
     {},
     {1},
     {}},
    // deltaRps = -1. S0: no positives; deltaRps itself (use_delta_flag[1]); then
    // -1 + -1 = -2 (use_delta_flag[0]). H.265 7-61.
    {"predicted, deltaRps -1, every flag 1: S0 {-1, -2}",
     {Explicit({{0, true}}, {}, true), Predicted(true, 0, "1 1")},
     1,
     {-1, -2},
     {},
     {1, 1},
     {}},
    // used_by_curr_pic_flag[0] 0, use_delta_flag[0] 0: -2 is dropped; deltaRps stays.
    {"predicted, deltaRps -1, picture 0 not used: S0 {-1}",
     {Explicit({{0, true}}, {}, true), Predicted(true, 0, "0 0  1")},
     1,
     {-1},
     {},
     {1},
     {}},
    // Reference S0 {-1, -3}, S1 {2}; deltaRps +1; flags j 0, 1 (S0), 2 (S1[0]), 3 (deltaRps).
    // S0: 2 + 1 = 3 no; deltaRps > 0 no; -1 + 1 = 0 no; -3 + 1 = -2 yes: {-2}.
    // S1: -3 + 1 = -2 no; -1 + 1 = 0 no; deltaRps 1 yes; 2 + 1 = 3 yes: {1, 3}.
    {"predicted, deltaRps +1 across both lists, a zero dPoc dropped",
     {Explicit({{0, true}, {1, true}}, {{1, true}}, true), Predicted(false, 0, "1 1 1 1")},
     1,
     {-2},
     {1, 3},
     {1},
     {1, 1}},
    // used_by_curr_pic_flag 0 with use_delta_flag 1 keeps the picture, not used.
    {"predicted, kept but not used by the current picture",
     {Explicit({{0, true}}, {}, true), Predicted(true, 0, "01 1")},
     1,
     {-1, -2},
     {},
     {1, 0},
     {}},
    // abs_delta_rps_minus1 32767: deltaRps -32768; S0 {deltaRps, -32768 + -32768}.
    {"abs_delta_rps_minus1 32767 is kept whole",
     {Explicit({{32767, true}}, {}, true), Predicted(true, 32767, "1 1")},
     1,
     {-32768, -65536},
     {},
     {1, 1},
     {}},
    // Reference of 23 negatives -1 ... -23; deltaRps -1: S0 {-1, -2, ..., -24}, 24 entries.
    {"predicted from 23 pictures fills S0 to 24",
     {Explicit(std::vector<Pic>(23, Pic{0, true}), {}, true),
      Predicted(true, 0, "111111111111111111111111")},
     1,
     {-1,  -2,  -3,  -4,  -5,  -6,  -7,  -8,  -9,  -10, -11, -12,
      -13, -14, -15, -16, -17, -18, -19, -20, -21, -22, -23, -24},
     {},
     std::vector<int32_t>(24, 1),
     {}},
};

TEST(H265SpsParser, ShortTermRefPicSets) {
    for (const RpsCase& c : kRpsCases) {
        SCOPED_TRACE(c.name);
        SpsSpec s;
        s.shortTermRefPicSets = Sets(c.sets);
        std::unique_ptr<H265SpsRecord> sps = ParseOk(s);
        const H265ShortTermRps& rps = sps->short_term_ref_pic_sets[c.idx];
        ASSERT_EQ(static_cast<int32_t>(c.s0.size()), rps.NumNegativePics);
        ASSERT_EQ(static_cast<int32_t>(c.s1.size()), rps.NumPositivePics);
        EXPECT_EQ(rps.NumNegativePics + rps.NumPositivePics, rps.NumDeltaPocs);
        for (size_t i = 0; i < c.s0.size(); ++i) {
            EXPECT_EQ(c.s0[i], rps.DeltaPocS0[i]) << i;
            EXPECT_EQ(c.used0[i], rps.UsedByCurrPicS0[i]) << i;
        }
        for (size_t i = 0; i < c.s1.size(); ++i) {
            EXPECT_EQ(c.s1[i], rps.DeltaPocS1[i]) << i;
            EXPECT_EQ(c.used1[i], rps.UsedByCurrPicS1[i]) << i;
        }
    }
}

TEST(H265SpsParser, ShortTermRefPicSetSyntaxFields) {
    SpsSpec s;
    s.shortTermRefPicSets = Sets({Explicit({{0, true}, {1, false}}, {{2, true}}, true),
                                  Predicted(true, 300, "1 0 1  00  1")});
    std::unique_ptr<H265SpsRecord> sps = ParseOk(s);
    const H265ShortTermRps& set0 = sps->short_term_ref_pic_sets[0];
    EXPECT_EQ(2, set0.num_negative_pics);
    EXPECT_EQ(1, set0.num_positive_pics);
    EXPECT_EQ(1, set0.delta_poc_s0_minus1[1]);
    EXPECT_EQ(2, set0.delta_poc_s1_minus1[0]);
    EXPECT_EQ(0x1u, set0.used_by_curr_pic_s0_flag);
    EXPECT_EQ(0x1u, set0.used_by_curr_pic_s1_flag);
    const H265ShortTermRps& set1 = sps->short_term_ref_pic_sets[1];
    EXPECT_EQ(1, set1.inter_ref_pic_set_prediction_flag);
    EXPECT_EQ(1, set1.delta_rps_sign);
    EXPECT_EQ(300, set1.abs_delta_rps_minus1);
    // Flags: j 0 used; j 1 not used, use_delta 1; j 2 not used, use_delta 0; j 3 used.
    EXPECT_EQ(0x9u, set1.used_by_curr_pic_flag);
    EXPECT_EQ(0xBu, set1.use_delta_flag);
    // The syntax fields of a predicted set stay 0.
    EXPECT_EQ(0, set1.num_negative_pics);
    EXPECT_EQ(0, set1.num_positive_pics);
}

// The set a slice header codes itself (stRpsIdx == num_short_term_ref_pic_sets) reads
// delta_idx_minus1; a RefRpsIdx below 0 is refused.
TEST(H265SpsParser, SliceHeaderSetReadsDeltaIdx) {
    SpsSpec s;
    // Set 0: S0 {-1}; set 1: S0 {-(2 + 1)} = {-3}.
    s.shortTermRefPicSets = Sets({Explicit({{0, true}}, {}, true), Explicit({{2, true}}, {})});
    std::unique_ptr<H265SpsRecord> sps = ParseOk(s);
    struct Case {
        const char* name;
        uint64_t delta_idx_minus1;
        HRESULT hr;
        std::vector<int32_t> s0;
    };
    // deltaRps -1 and every flag 1: deltaRps itself, then the reference's -3 or -1 minus 1.
    const Case kCases[] = {
        {"delta_idx_minus1 0 predicts from set 1", 0, S_OK, {-1, -4}},
        {"delta_idx_minus1 1 predicts from set 0", 1, S_OK, {-1, -2}},
        {"delta_idx_minus1 2 would be before set 0", 2, kH265ParseRefused, {}},
        {"delta_idx_minus1 2^32 - 2 is refused", 4294967294ull, kH265ParseRefused, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        BitWriter w;
        w.Flag(true);  // inter_ref_pic_set_prediction_flag
        w.Ue(c.delta_idx_minus1);
        w.Flag(true);  // delta_rps_sign
        w.Ue(0);       // abs_delta_rps_minus1
        w.Bits("1 1");
        const std::vector<uint8_t> bytes = w.Payload();
        CRbspBitReader reader(bytes.data(), bytes.data() + bytes.size());
        EXPECT_EQ(c.hr, reader.ParseShortTermRps(sps->short_term_ref_pic_sets, 2, sps.get()));
        const H265ShortTermRps& rps = sps->short_term_ref_pic_sets[2];
        ASSERT_EQ(static_cast<int32_t>(c.s0.size()), rps.NumNegativePics);
        for (size_t i = 0; i < c.s0.size(); ++i)
            EXPECT_EQ(c.s0[i], rps.DeltaPocS0[i]);
    }
}

TEST(H265SpsParser, LongTermRefPics) {
    SpsSpec s;
    s.longTermRefPics = [](BitWriter& w) {
        w.Flag(true);
        w.Ue(3);
        w.U(8, 10);
        w.Flag(true);
        w.U(8, 20);
        w.Flag(false);
        w.U(8, 30);
        w.Flag(true);
    };
    std::unique_ptr<H265SpsRecord> sps = ParseOk(s);
    EXPECT_EQ(3, sps->num_long_term_ref_pics_sps);
    EXPECT_EQ(10u, sps->lt_ref_pic_poc_lsb_sps[0]);
    EXPECT_EQ(20u, sps->lt_ref_pic_poc_lsb_sps[1]);
    EXPECT_EQ(30u, sps->lt_ref_pic_poc_lsb_sps[2]);
    EXPECT_EQ(5u, sps->used_by_curr_pic_lt_sps_flag);  // flags 1, 0, 1

    // log2_max_pic_order_cnt_lsb_minus4 255: lt_ref_pic_poc_lsb_sps is u(259); the last
    // 32 bits are kept and the elements after it are read in step.
    s.log2_max_pic_order_cnt_lsb_minus4 = 255;
    s.longTermRefPics = [](BitWriter& w) {
        w.Flag(true);
        w.Ue(1);
        w.U(227, 0);
        w.U(32, 0x12345678);
        w.Flag(true);
    };
    sps = ParseOk(s);
    EXPECT_EQ(0x12345678u, sps->lt_ref_pic_poc_lsb_sps[0]);
    EXPECT_EQ(1u, sps->used_by_curr_pic_lt_sps_flag);
}

TEST(H265SpsParser, Vui) {
    SpsSpec s;
    s.vui = [](BitWriter& w) {
        w.Flag(true);  // vui_parameters_present_flag
        w.Flag(true);  // aspect_ratio_info_present_flag
        w.U(8, 255);   // EXTENDED_SAR
        w.U(16, 4);
        w.U(16, 3);
        w.Bits("1 1");        // overscan_info_present_flag, overscan_appropriate_flag
        w.Bits("1 101 1 1");  // video signal type, format 5, full range, colour description
        w.U(8, 9);
        w.U(8, 16);
        w.U(8, 9);
        w.Flag(true);  // chroma_loc_info_present_flag
        w.Ue(1);
        w.Ue(2);
        w.Bits("0 0 0");  // neutral chroma, field_seq, frame_field_info
        w.Flag(true);     // default_display_window_flag
        w.Ue(8);
        w.Ue(16);
        w.Ue(0);
        w.Ue(4);
        w.Flag(true);  // vui_timing_info_present_flag
        w.U(32, 1001);
        w.U(32, 60000);
        w.Flag(true);  // vui_poc_proportional_to_timing_flag
        w.Ue(1);
        w.Flag(true);     // vui_hrd_parameters_present_flag
        w.Bits("1 1 0");  // nal, vcl, no sub-picture parameters
        w.U(4, 2);
        w.U(4, 5);
        w.U(5, 23);
        w.U(5, 15);
        w.U(5, 4);
        w.Flag(false);  // fixed_pic_rate_general_flag[0]
        w.Flag(true);   // fixed_pic_rate_within_cvs_flag[0]
        w.Ue(0);        // elemental_duration_in_tc_minus1[0]
        w.Ue(1);        // cpb_cnt_minus1[0]: two CPBs, for NAL and then for VCL
        w.Ue(100);
        w.Ue(200);
        w.Flag(false);
        w.Ue(101);
        w.Ue(201);
        w.Flag(true);
        w.Ue(300);
        w.Ue(400);
        w.Flag(true);
        w.Ue(301);
        w.Ue(401);
        w.Flag(false);
        w.Flag(true);  // bitstream_restriction_flag
        w.Bits("1 1 0");
        w.Ue(7);  // min_spatial_segmentation_idc
        w.Ue(2);
        w.Ue(1);
        w.Ue(15);
        w.Ue(14);
    };
    std::unique_ptr<H265SpsRecord> sps = ParseOk(s);
    const H265VuiRecord& v = sps->vui;
    EXPECT_EQ(1, sps->vui_parameters_present_flag);
    EXPECT_EQ(255, v.aspect_ratio_idc);
    EXPECT_EQ(4, v.sar_width);
    EXPECT_EQ(3, v.sar_height);
    EXPECT_EQ(1, v.overscan_appropriate_flag);
    EXPECT_EQ(5, v.video_format);
    EXPECT_EQ(1, v.video_full_range_flag);
    EXPECT_EQ(9, v.colour_primaries);
    EXPECT_EQ(16, v.transfer_characteristics);
    EXPECT_EQ(9, v.matrix_coeffs);
    EXPECT_EQ(1u, v.chroma_sample_loc_type_top_field);
    EXPECT_EQ(2u, v.chroma_sample_loc_type_bottom_field);
    EXPECT_EQ(8u, v.def_disp_win_left_offset);
    EXPECT_EQ(16u, v.def_disp_win_right_offset);
    EXPECT_EQ(4u, v.def_disp_win_bottom_offset);
    EXPECT_EQ(1001u, v.vui_num_units_in_tick);
    EXPECT_EQ(60000u, v.vui_time_scale);
    EXPECT_EQ(1u, v.vui_num_ticks_poc_diff_one_minus1);
    const H265HrdRecord& hrd = v.hrd_parameters;
    EXPECT_EQ(2, hrd.bit_rate_scale);
    EXPECT_EQ(5, hrd.cpb_size_scale);
    EXPECT_EQ(23, hrd.initial_cpb_removal_delay_length_minus1);
    EXPECT_EQ(15, hrd.au_cpb_removal_delay_length_minus1);
    EXPECT_EQ(4, hrd.dpb_output_delay_length_minus1);
    EXPECT_EQ(1, hrd.cpb_cnt_minus1[0]);
    // NAL and VCL share the sub-layer record: the VCL values, read second, are kept.
    EXPECT_EQ(300u, hrd.sub_layer_hrd[0].bit_rate_value_minus1[0]);
    EXPECT_EQ(401u, hrd.sub_layer_hrd[0].cpb_size_value_minus1[1]);
    EXPECT_EQ(1, hrd.sub_layer_hrd[0].cbr_flag[0]);
    EXPECT_EQ(0, hrd.sub_layer_hrd[0].cbr_flag[1]);
    // After the HRD, the bitstream restriction is read at the right bit.
    EXPECT_EQ(1, v.bitstream_restriction_flag);
    EXPECT_EQ(1, v.tiles_fixed_structure_flag);
    EXPECT_EQ(1, v.motion_vectors_over_pic_boundaries_flag);
    EXPECT_EQ(0, v.restricted_ref_pic_lists_flag);
    EXPECT_EQ(7u, v.min_spatial_segmentation_idc);
    EXPECT_EQ(2u, v.max_bytes_per_pic_denom);
    EXPECT_EQ(1, v.max_bits_per_min_cu_denom);
    EXPECT_EQ(15, v.log2_max_mv_length_horizontal);
    EXPECT_EQ(14, v.log2_max_mv_length_vertical);

    // Any aspect_ratio_idc but 255 has no sar_width and sar_height.
    s.vui = [](BitWriter& w) {
        w.Flag(true);
        w.Flag(true);
        w.U(8, 1);
        w.Bits("1 0");  // overscan_info_present_flag 1, overscan_appropriate_flag 0
        w.Bits("0 0 0 0 0 0 0 0");
    };
    sps = ParseOk(s);
    EXPECT_EQ(1, sps->vui.aspect_ratio_idc);
    EXPECT_EQ(0, sps->vui.sar_width);
    EXPECT_EQ(0, sps->vui.sar_height);
    EXPECT_EQ(1, sps->vui.overscan_info_present_flag);
}

}  // namespace
