// Counts read from the stream that would overrun a record table: each is refused with a
// negative result before it indexes, sizes or bounds a loop, and the largest count that
// fits still parses.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "hevc/syntax/h265_parameter_sets.h"
#include "hevc/syntax/syntax_builders.h"

namespace {

using namespace hevc_test;

// Selects the parse method and the record type for a case. The switch in the test creates a fresh
// record for each case, so no state passes from one row to the next.
enum class Parser { Vps, Sps, Pps };

// One row of the table. To add a limit, add a row with the largest count that parses and one with
// the next count up.
struct Case {
    const char* name;
    Parser parser;
    // A function and not a finished byte vector: the table holds only callables, and the bits are
    // built when the test loop reaches the row, under that row's trace name.
    std::function<std::vector<uint8_t>()> payload;
    // True expects kH265ParseRefused. False expects S_OK and also that the extension flag near the
    // end of the payload reads as 1.
    bool refused;
};

// An explicit st_ref_pic_set with the given counts; every delta_poc_minus1 0, used.
Part ExplicitSet(uint64_t num_negative_pics, uint64_t num_positive_pics) {
    // Captures by value, because the returned writer runs after this function's arguments are
    // gone.
    return [=](BitWriter& w) {
        w.Ue(num_negative_pics);
        w.Ue(num_positive_pics);
        // The negative pictures come first, then the positive ones, with the same two elements for
        // each, so one loop over the sum serves both: counts of 24 and 24 write 48 pairs.
        for (uint64_t i = 0; i < num_negative_pics + num_positive_pics; ++i) {
            w.Ue(0);
            w.Flag(true);
        }
    };
}

// num_short_term_ref_pic_sets = count, each set explicit with one negative picture.
std::vector<uint8_t> SpsWithSets(uint64_t count) {
    SpsSpec s;
    s.shortTermRefPicSets = [count](BitWriter& w) {
        w.Ue(count);
        for (uint64_t i = 0; i < count; ++i) {
            // Set 0 has no earlier set to be predicted from, so the syntax has no flag for it.
            // Writing one there would shift every later bit.
            if (i > 0)
                w.Flag(false);  // inter_ref_pic_set_prediction_flag
            ExplicitSet(1, 0)(w);
        }
    };
    return MakeSps(s);
}

// Set 0 explicit with the given counts, set 1 predicted from it with every flag 1.
std::vector<uint8_t> SpsPredictingFrom(uint64_t num_negative_pics, uint64_t num_positive_pics) {
    SpsSpec s;
    s.shortTermRefPicSets = [=](BitWriter& w) {
        w.Ue(2);
        // Set 0 has to be acceptable by itself, otherwise the refusal would not test the
        // prediction. That is why the 24-picture case is split 12 + 12, and 24 + 24 is known to
        // parse from the num_negative_pics 24 case.
        ExplicitSet(num_negative_pics, num_positive_pics)(w);
        w.Flag(true);  // inter_ref_pic_set_prediction_flag
        w.Flag(true);  // delta_rps_sign
        // With the sign flag 1 and this value 0, the delta is (1 - 2) * (0 + 1) = -1.
        w.Ue(0);       // abs_delta_rps_minus1
        // One flag for each picture of set 0 and one more for set 0 itself, hence <=. A source of
        // 23 pictures gives 24 flags and parses; 12 + 12 gives 25 and is refused. Each flag is
        // used_by_curr_pic_flag, and as it is 1, no use_delta_flag follows it.
        for (uint64_t j = 0; j <= num_negative_pics + num_positive_pics; ++j)
            w.Flag(true);
    };
    return MakeSps(s);
}

std::vector<uint8_t> SpsWithLongTerm(uint64_t count) {
    SpsSpec s;
    s.longTermRefPics = [count](BitWriter& w) {
        w.Flag(true);
        w.Ue(count);
        for (uint64_t i = 0; i < count; ++i) {
            // The width must equal the length of the picture order count LSBs, 4 + 4 = 8 bits. If
            // the spec's log2 value changes, this width has to change with it, or the parser loses
            // its place.
            w.U(8, i);  // lt_ref_pic_poc_lsb_sps: log2_max_pic_order_cnt_lsb_minus4 4
            w.Flag(true);
        }
    };
    return MakeSps(s);
}

std::vector<uint8_t> SpsWithSubLayers(unsigned sps_max_sub_layers_minus1) {
    SpsSpec s;
    // The field is 3 bits wide, so 7, the refused value, is also the largest that can be coded.
    s.sps_max_sub_layers_minus1 = sps_max_sub_layers_minus1;
    return MakeSps(s);
}

// A VUI whose HRD has cpb_cnt_minus1 = count for sub-layer 0, NAL parameters present.
std::vector<uint8_t> SpsWithCpbCount(uint64_t cpb_cnt_minus1) {
    SpsSpec s;
    s.vui = [cpb_cnt_minus1](BitWriter& w) {
        w.Flag(true);               // vui_parameters_present_flag
        w.Bits("0 0 0 0 0 0 0 0");  // aspect ratio to default_display_window_flag
        w.Flag(true);               // vui_timing_info_present_flag
        w.U(32, 1);
        // One unit in a tick and a time scale of 25, two full 32-bit fields.
        w.U(32, 25);
        w.Flag(false);    // vui_poc_proportional_to_timing_flag
        w.Flag(true);     // vui_hrd_parameters_present_flag
        w.Bits("1 0 0");  // nal, vcl, sub_pic_hrd_params_present_flag
        // Two 4-bit scales, then three 5-bit delay lengths. They are present because the NAL flag
        // above is 1; with the sub-picture flag 0, no sub-picture fields come between them.
        w.U(4, 1);
        w.U(4, 3);
        w.U(5, 23);
        w.U(5, 23);
        w.U(5, 23);
        // These three zeros lead the parser to cpb_cnt_minus1: the first makes it read the second,
        // the second makes it read the low delay flag in place of a duration, and a low delay flag
        // of 1 would leave the count out.
        w.Flag(false);  // fixed_pic_rate_general_flag[0]
        w.Flag(false);  // fixed_pic_rate_within_cvs_flag[0]
        w.Flag(false);  // low_delay_hrd_flag[0]
        w.Ue(cpb_cnt_minus1);
        // The element is a count minus 1, hence <=: 31 writes 32 entries. The cap of 64 keeps the
        // 2^32 - 2 case from writing billions of entries; it lies above the 33 entries of the
        // first refused count, so the cases near the limit are written in full.
        for (uint64_t i = 0; i <= cpb_cnt_minus1 && i < 64; ++i) {
            w.Ue(1000);
            w.Ue(2000);
            w.Flag(false);
        }
        w.Flag(false);  // bitstream_restriction_flag
    };
    return MakeSps(s);
}

std::vector<uint8_t> SpsOfSize(uint64_t width, uint64_t height) {
    SpsSpec s;
    s.pic_width_in_luma_samples = width;
    s.pic_height_in_luma_samples = height;
    // The block size decides the limit under test: a width of 2^20 + 1 rounds up to 65537 blocks
    // of 16, while 2^20 gives exactly 65536.
    s.log2_diff_max_min_luma_coding_block_size = 1;  // 16 x 16
    return MakeSps(s);
}

// The coding tree block's log2 size is log2_min_minus3 + 3 + log2_diff: (0, 1) gives 4, or 16 x
// 16; (3, 0) gives 6, or 64 x 64; (0, 4) gives 7, or 128 x 128.
std::vector<uint8_t> SpsWithCtb(uint64_t log2_min_minus3, uint64_t log2_diff) {
    SpsSpec s;
    s.log2_min_luma_coding_block_size_minus3 = log2_min_minus3;
    s.log2_diff_max_min_luma_coding_block_size = log2_diff;
    return MakeSps(s);
}

// Layer set 0 is not coded; each further set has vps_max_layer_id + 1 flags. With
// vps_num_layer_sets_minus1 0 there are no such flags, which is why a layer id of 63 parses there
// while 32 is refused as soon as one set is coded.
std::vector<uint8_t> VpsWithLayerSets(uint64_t vps_num_layer_sets_minus1,
                                      uint64_t vps_max_layer_id) {
    VpsSpec s;
    s.vps_num_layer_sets_minus1 = vps_num_layer_sets_minus1;
    s.vps_max_layer_id = vps_max_layer_id;
    return MakeVps(s);
}

// vps_num_layer_sets_minus1 layer sets and count hrd_parameters, each with its common
// information and no NAL or VCL parameters.
std::vector<uint8_t> VpsWithHrdCount(uint64_t vps_num_layer_sets_minus1, uint64_t count) {
    VpsSpec s;
    s.vps_num_layer_sets_minus1 = vps_num_layer_sets_minus1;
    // The HRD count is coded only inside the timing information, so without this flag the parser
    // would never reach it.
    s.vps_timing_info_present_flag = true;
    s.hrdParameters = [count](BitWriter& w) {
        w.Ue(count);
        // Large counts are written in full but followed by at most 64 parameter sets. The refusal
        // has to come from the count, before the missing sets are needed.
        for (uint64_t i = 0; i < count && i < 64; ++i) {
            w.Ue(i);  // hrd_layer_set_idx
            // The first set has no such flag, as its common information is always present.
            if (i > 0)
                w.Flag(true);  // cprms_present_flag
            w.Bits("0 0");     // nal and vcl present flags
            // With this flag 1, the within-CVS flag is inferred and not coded, and the duration
            // follows directly. No low delay flag is coded either.
            w.Flag(true);      // fixed_pic_rate_general_flag[0]
            w.Ue(0);           // elemental_duration_in_tc_minus1[0]
            w.Ue(0);           // cpb_cnt_minus1[0]
        }
    };
    return MakeVps(s);
}

// An Exp-Golomb code with 31 zeros and an all-ones suffix: 2^32 - 2, which is -2 as
// a 32-bit int.
void UeMinusTwo(BitWriter& w) {
    // The value is 2^31 - 1 from the zeros plus 2^31 - 1 from the suffix.
    w.UeCode(31, 0x7FFFFFFF);
}
// 32 zeros and the suffix 1: 2^32 in 64 bits, 0 in 32.
void UeWrapsToZero(BitWriter& w) {
    // The value is 2^32 - 1 + 1. A reader that kept 32 bits would take it for a valid count of 0
    // and parse on, so a wrap shows up as a missing refusal.
    w.UeCode(32, 1);
}

// Takes writers and not numbers, so that a case can also put in a raw code such as UeWrapsToZero.
std::vector<uint8_t> PpsWithTiles(std::function<void(BitWriter&)> columns,
                                  std::function<void(BitWriter&)> rows) {
    PpsSpec s;
    s.tiles = [=](BitWriter& w) {
        w.Bits("1 0");  // tiles_enabled_flag, entropy_coding_sync_enabled_flag
        columns(w);
        rows(w);
        // Uniform spacing means no column widths or row heights follow, so the two counts are the
        // only tile sizes in the payload.
        w.Flag(true);  // uniform_spacing_flag
        w.Flag(true);  // loop_filter_across_tiles_enabled_flag
    };
    return MakePps(s);
}

Part UeOf(uint64_t v) {
    return [v](BitWriter& w) { w.Ue(v); };
}

// Most limits appear as neighbours on either side of the boundary. The huge values and the 256 + 1
// rows catch a count that is narrowed or made signed before it is checked.
const Case kCases[] = {
    // SPS
    {"sps_max_sub_layers_minus1 6 parses", Parser::Sps, [] { return SpsWithSubLayers(6); }, false},
    {"sps_max_sub_layers_minus1 7 is refused", Parser::Sps, [] { return SpsWithSubLayers(7); },
     true},
    {"num_short_term_ref_pic_sets 64 parses", Parser::Sps, [] { return SpsWithSets(64); }, false},
    {"num_short_term_ref_pic_sets 65 fills the table", Parser::Sps, [] { return SpsWithSets(65); },
     false},
    {"num_short_term_ref_pic_sets 66 is refused", Parser::Sps, [] { return SpsWithSets(66); },
     true},
    {"num_short_term_ref_pic_sets 256 + 1 is refused, not narrowed to 1", Parser::Sps,
     [] { return SpsWithSets(257); }, true},
    {"num_short_term_ref_pic_sets 2^32 - 2 (-2 as an int) is refused", Parser::Sps,
     [] {
         SpsSpec s;
         // Only the count is written, with no sets behind it.
         s.shortTermRefPicSets = UeMinusTwo;
         return MakeSps(s);
     },
     true},
    {"num_short_term_ref_pic_sets with 32 leading zeros is refused, not wrapped to 0", Parser::Sps,
     [] {
         SpsSpec s;
         s.shortTermRefPicSets = UeWrapsToZero;
         return MakeSps(s);
     },
     true},
    {"num_negative_pics 24 parses", Parser::Sps,
     [] {
         SpsSpec s;
         s.shortTermRefPicSets = [](BitWriter& w) {
             w.Ue(1);
             // Both directions at their limit together, 48 pictures in one set.
             ExplicitSet(24, 24)(w);
         };
         return MakeSps(s);
     },
     false},
    {"num_negative_pics 25 is refused", Parser::Sps,
     [] {
         SpsSpec s;
         s.shortTermRefPicSets = [](BitWriter& w) {
             // A single set, so the number of sets is well within its limit and the picture count
             // is what gets refused.
             w.Ue(1);
             ExplicitSet(25, 0)(w);
         };
         return MakeSps(s);
     },
     true},
    {"num_positive_pics 25 is refused", Parser::Sps,
     [] {
         SpsSpec s;
         s.shortTermRefPicSets = [](BitWriter& w) {
             w.Ue(1);
             ExplicitSet(0, 25)(w);
         };
         return MakeSps(s);
     },
     true},
    {"a set predicted from 23 pictures parses", Parser::Sps,
     [] { return SpsPredictingFrom(23, 0); }, false},
    {"a set predicted from 24 pictures is refused", Parser::Sps,
     [] { return SpsPredictingFrom(12, 12); }, true},
    {"a set predicted from 48 pictures is refused", Parser::Sps,
     [] { return SpsPredictingFrom(24, 24); }, true},
    {"num_long_term_ref_pics_sps 32 parses", Parser::Sps, [] { return SpsWithLongTerm(32); },
     false},
    {"num_long_term_ref_pics_sps 33 is refused", Parser::Sps, [] { return SpsWithLongTerm(33); },
     true},
    {"cpb_cnt_minus1 31 parses", Parser::Sps, [] { return SpsWithCpbCount(31); }, false},
    {"cpb_cnt_minus1 32 is refused", Parser::Sps, [] { return SpsWithCpbCount(32); }, true},
    {"cpb_cnt_minus1 2^32 - 2 is refused", Parser::Sps,
     [] { return SpsWithCpbCount(4294967294ull); }, true},
    {"pic_width_in_luma_samples 0 is refused", Parser::Sps, [] { return SpsOfSize(0, 1080); },
     true},
    {"pic_height_in_luma_samples 0 is refused", Parser::Sps, [] { return SpsOfSize(1920, 0); },
     true},
    // 2^20 / 16 = 2^16 blocks each way: 2^32 blocks, a 32-bit slice_segment_address.
    {"2^20 x 2^20 with 16 x 16 blocks parses", Parser::Sps,
     [] { return SpsOfSize(1u << 20, 1u << 20); }, false},
    // 65537 x 65536 blocks need 33 bits.
    {"(2^20 + 1) x 2^20 with 16 x 16 blocks is refused", Parser::Sps,
     [] { return SpsOfSize((1u << 20) + 1, 1u << 20); }, true},
    {"a width of 2^32 - 2 is refused", Parser::Sps, [] { return SpsOfSize(4294967294ull, 1080); },
     true},
    {"8 x 8 coding tree blocks are refused", Parser::Sps, [] { return SpsWithCtb(0, 0); }, true},
    {"16 x 16 coding tree blocks parse", Parser::Sps, [] { return SpsWithCtb(0, 1); }, false},
    {"64 x 64 coding tree blocks parse", Parser::Sps, [] { return SpsWithCtb(3, 0); }, false},
    {"128 x 128 coding tree blocks are refused", Parser::Sps, [] { return SpsWithCtb(0, 4); },
     true},
    {"log2_min_luma_coding_block_size_minus3 2^32 - 2 is refused", Parser::Sps,
     [] { return SpsWithCtb(4294967294ull, 0); }, true},
    {"log2_diff_max_min_luma_coding_block_size 2^32 - 2 is refused", Parser::Sps,
     [] { return SpsWithCtb(0, 4294967294ull); }, true},
    // VPS
    {"vps_num_layer_sets_minus1 31 parses", Parser::Vps, [] { return VpsWithLayerSets(31, 0); },
     false},
    {"vps_num_layer_sets_minus1 32 is refused", Parser::Vps, [] { return VpsWithLayerSets(32, 0); },
     true},
    {"vps_max_layer_id 31 in a layer set parses", Parser::Vps,
     [] { return VpsWithLayerSets(1, 31); }, false},
    {"vps_max_layer_id 32 in a layer set is refused", Parser::Vps,
     [] { return VpsWithLayerSets(1, 32); }, true},
    {"vps_max_layer_id 63 without layer sets parses", Parser::Vps,
     [] { return VpsWithLayerSets(0, 63); }, false},
    {"vps_num_hrd_parameters of vps_num_layer_sets_minus1 + 1 parses", Parser::Vps,
     [] { return VpsWithHrdCount(2, 3); }, false},
    {"vps_num_hrd_parameters above vps_num_layer_sets_minus1 + 1 is refused", Parser::Vps,
     [] { return VpsWithHrdCount(2, 4); }, true},
    {"vps_num_hrd_parameters 256 + 1 is refused, not narrowed to 1", Parser::Vps,
     [] { return VpsWithHrdCount(2, 257); }, true},
    {"vps_num_hrd_parameters 2^32 - 2 is refused", Parser::Vps,
     [] { return VpsWithHrdCount(31, 4294967294ull); }, true},
    // PPS, H.265 Table A.8
    {"num_tile_columns_minus1 19 parses", Parser::Pps,
     [] { return PpsWithTiles(UeOf(19), UeOf(0)); }, false},
    {"num_tile_columns_minus1 20 is refused", Parser::Pps,
     [] { return PpsWithTiles(UeOf(20), UeOf(0)); }, true},
    {"num_tile_rows_minus1 21 parses", Parser::Pps, [] { return PpsWithTiles(UeOf(0), UeOf(21)); },
     false},
    {"num_tile_rows_minus1 22 is refused", Parser::Pps,
     [] { return PpsWithTiles(UeOf(0), UeOf(22)); }, true},
    {"num_tile_columns_minus1 2^30 is refused, not allocated", Parser::Pps,
     [] { return PpsWithTiles(UeOf(1u << 30), UeOf(0)); }, true},
    {"num_tile_rows_minus1 2^32 - 2 is refused", Parser::Pps,
     [] { return PpsWithTiles(UeOf(0), UeMinusTwo); }, true},
    {"num_tile_columns_minus1 with 32 leading zeros is refused", Parser::Pps,
     [] { return PpsWithTiles(UeWrapsToZero, UeOf(0)); }, true},
};

TEST(H265RefusedCounts, Table) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Kept in a named vector because the reader is given pointers into it.
        const std::vector<uint8_t> payload = c.payload();
        // Starts at the first byte: these payloads carry no two-byte NAL unit header to skip.
        CRbspBitReader reader(payload.data(), payload.data() + payload.size());
        HRESULT hr = S_OK;
        switch (c.parser) {
            case Parser::Vps: {
                H265VpsRecord vps;
                hr = reader.ParseVps(&vps);
                if (!c.refused) {
                    // This flag comes after the counts, so reading it as 1 shows that the parser
                    // consumed the tables and did not stop short of them.
                    EXPECT_EQ(1, vps.vps_extension_flag);
                }
                break;
            }
            case Parser::Sps: {
                std::unique_ptr<H265SpsRecord> sps(new H265SpsRecord());
                hr = reader.ParseSps(sps.get());
                if (!c.refused) {
                    EXPECT_EQ(1, sps->sps_extension_present_flag);
                }
                break;
            }
            case Parser::Pps: {
                H265PpsRecord pps;
                hr = reader.ParsePps(&pps);
                if (!c.refused) {
                    EXPECT_EQ(1, pps.slice_segment_header_extension_present_flag);
                }
                break;
            }
        }
        if (c.refused) {
            // Compares with the exact refusal code, so a different failure does not pass for a
            // refusal. EXPECT and not ASSERT lets the remaining rows run.
            EXPECT_EQ(kH265ParseRefused, hr);
        } else {
            EXPECT_EQ(S_OK, hr);
        }
    }
}

}  // namespace
