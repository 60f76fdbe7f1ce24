// The VPS parse with its profile_tier_level and hrd_parameters, and the ownership of its
// HRD array.
#include <gtest/gtest.h>

#include <functional>
#include <type_traits>
#include <vector>

#include "hevc/syntax/alloc_failure_hook.h"
#include "hevc/syntax/h265_parameter_sets.h"
#include "hevc/syntax/syntax_builders.h"

namespace {

using namespace hevc_test;

// Checks the VPS parser, and on their own the two structures it contains, profile_tier_level and
// hrd_parameters. The VPS tests build a payload from a spec and parse it into a record that owns a
// heap array of HRD entries, then look at that array after a second parse, a move, a clear and a
// failed allocation. The lower-level tests write bits by hand and call the reader directly, with a
// 1 bit after the structure to show that the parser stopped exactly at its end. VPS tests use
// vps_extension_flag, read near the end, for the same purpose.
static_assert(!std::is_copy_constructible<H265VpsRecord>::value, "owns its HRD array");
// A move hands over the array pointer and cannot throw, so a record can replace another without an
// allocation that might fail.
static_assert(std::is_nothrow_move_assignable<H265VpsRecord>::value, "moves its HRD array");

HRESULT Parse(const std::vector<uint8_t>& payload, H265VpsRecord* vps) {
    // The reader lives only for this call, so whatever carries over between two parses is in the
    // record.
    CRbspBitReader reader(payload.data(), payload.data() + payload.size());
    return reader.ParseVps(vps);
}

// Two layer sets, two hrd_parameters for sub-layer 0. Entry 0 has its common information
// (NAL parameters only); entry 1 has cprms_present_flag 0, so it takes entry 0's, and its
// NAL sub-layer parameters follow (H.265 7.4.3.1, E.2.2).
VpsSpec TwoHrdEntries() {
    VpsSpec s;
    s.vps_num_layer_sets_minus1 = 1;
    // The HRD entries sit inside the timing part of the VPS syntax, so without this flag they
    // would not be coded.
    s.vps_timing_info_present_flag = true;
    s.hrdParameters = [](BitWriter& w) {
        w.Ue(2);          // vps_num_hrd_parameters
        w.Ue(0);          // hrd_layer_set_idx[0]; cprms_present_flag[0] is inferred 1
        // With vcl 0 one list of CPB values follows per sub-layer instead of two, and with
        // sub-picture parameters 0 the du fields are absent.
        w.Bits("1 0 0");  // nal, vcl, sub_pic_hrd_params_present_flag
        w.U(4, 3);        // bit_rate_scale
        w.U(4, 5);        // cpb_size_scale
        w.U(5, 23);
        w.U(5, 15);
        w.U(5, 4);
        // A 1 here means fixed_pic_rate_within_cvs_flag is inferred and not coded, so the duration
        // comes next.
        w.Flag(true);   // fixed_pic_rate_general_flag[0]
        w.Ue(0);        // elemental_duration_in_tc_minus1[0]
        w.Ue(0);        // cpb_cnt_minus1[0]
        w.Ue(1000);     // bit_rate_value_minus1[0]
        w.Ue(2000);     // cpb_size_value_minus1[0]
        w.Flag(true);   // cbr_flag[0]
        w.Ue(1);        // hrd_layer_set_idx[1]
        w.Flag(false);  // cprms_present_flag[1]
        w.Flag(true);   // fixed_pic_rate_general_flag[0]
        // The values from here on differ from entry 0's (1 against 0, 3000 against 1000), so the
        // test can tell what entry 1 read from what it took over.
        w.Ue(1);        // elemental_duration_in_tc_minus1[0]
        w.Ue(0);        // cpb_cnt_minus1[0]
        w.Ue(3000);
        w.Ue(4000);
        w.Flag(false);
    };
    return s;
}

TEST(H265VpsParser, WithoutTimingKeepsDefaults) {
    H265VpsRecord vps;
    // A new record carries an id that marks it as holding no VPS; a successful parse replaces it
    // with the coded id, 0 here.
    EXPECT_EQ(kH265NoVps, vps.vps_video_parameter_set_id);
    ASSERT_EQ(S_OK, Parse(MakeVps(VpsSpec()), &vps));
    EXPECT_EQ(0, vps.vps_video_parameter_set_id);
    EXPECT_EQ(0, vps.vps_timing_info_present_flag);
    // With no timing in the stream, 1 and 30 stand in as tick and time scale, so they are not zero
    // after a successful parse.
    EXPECT_EQ(1u, vps.vps_num_units_in_tick);
    EXPECT_EQ(30u, vps.vps_time_scale);
    EXPECT_EQ(4, vps.vps_max_dec_pic_buffering_minus1[0]);
    EXPECT_EQ(2, vps.vps_max_num_reorder_pics[0]);
    EXPECT_EQ(1, vps.vps_extension_flag);
    EXPECT_EQ(120, vps.profile_tier_level.general_level_idc);

    // Parsing into the same record again shows that coded timing replaces the defaults.
    VpsSpec s;
    s.vps_timing_info_present_flag = true;
    ASSERT_EQ(S_OK, Parse(MakeVps(s), &vps));
    EXPECT_EQ(1001u, vps.vps_num_units_in_tick);
    EXPECT_EQ(60000u, vps.vps_time_scale);
    // Timing without HRD entries is valid: the count is 0 and no array is kept.
    EXPECT_EQ(0u, vps.vps_num_hrd_parameters);
    EXPECT_FALSE(vps.hrd_entries);
}

TEST(H265VpsParser, LayerSets) {
    VpsSpec s;
    s.vps_num_layer_sets_minus1 = 2;
    s.vps_max_layer_id = 3;
    H265VpsRecord vps;
    ASSERT_EQ(S_OK, Parse(MakeVps(s), &vps));
    EXPECT_EQ(2, vps.vps_num_layer_sets_minus1);
    EXPECT_EQ(3, vps.vps_max_layer_id);
    // Flags are coded from layer set 1 on, so the row of set 0 stays 0.
    EXPECT_EQ(0, vps.layer_id_included_flag[0][0]);
    EXPECT_EQ(1, vps.layer_id_included_flag[1][0]);
    EXPECT_EQ(1, vps.layer_id_included_flag[2][3]);
    // Only layer ids 0 to vps_max_layer_id, here 3, are coded; column 4 is beyond them and stays
    // 0.
    EXPECT_EQ(0, vps.layer_id_included_flag[2][4]);
    // Sets 1 and 2 with four flags each make 8 bits, and this flag is right only if exactly those
    // were read.
    EXPECT_EQ(1, vps.vps_extension_flag);
}

TEST(H265VpsParser, HrdEntryWithoutCommonInfoTakesThePreviousOne) {
    H265VpsRecord vps;
    ASSERT_EQ(S_OK, Parse(MakeVps(TwoHrdEntries()), &vps));
    ASSERT_EQ(2u, vps.vps_num_hrd_parameters);
    ASSERT_TRUE(vps.hrd_entries);
    const H265VpsHrdEntry& e0 = vps.hrd_entries[0];
    EXPECT_EQ(1, e0.cprms_present_flag);
    EXPECT_EQ(1, e0.hrd_parameters.nal_hrd_parameters_present_flag);
    EXPECT_EQ(3, e0.hrd_parameters.bit_rate_scale);
    EXPECT_EQ(1000u, e0.hrd_parameters.sub_layer_hrd[0].bit_rate_value_minus1[0]);
    EXPECT_EQ(1, e0.hrd_parameters.sub_layer_hrd[0].cbr_flag[0]);
    const H265VpsHrdEntry& e1 = vps.hrd_entries[1];
    EXPECT_EQ(1u, e1.hrd_layer_set_idx);
    // The record keeps the coded 0, although the common fields below are filled in.
    EXPECT_EQ(0, e1.cprms_present_flag);
    // Taken over from entry 0, and needed during the parse too: this flag tells the reader that
    // NAL values follow in entry 1.
    EXPECT_EQ(1, e1.hrd_parameters.nal_hrd_parameters_present_flag);
    EXPECT_EQ(3, e1.hrd_parameters.bit_rate_scale);
    EXPECT_EQ(5, e1.hrd_parameters.cpb_size_scale);
    // The sub-layer part is entry 1's own; entry 0 has 0 here.
    EXPECT_EQ(1u, e1.hrd_parameters.elemental_duration_in_tc_minus1[0]);
    EXPECT_EQ(3000u, e1.hrd_parameters.sub_layer_hrd[0].bit_rate_value_minus1[0]);
    EXPECT_EQ(4000u, e1.hrd_parameters.sub_layer_hrd[0].cpb_size_value_minus1[0]);
    // Read in step to the end.
    EXPECT_EQ(1, vps.vps_extension_flag);
}

TEST(H265VpsParser, HrdArrayIsOwned) {
    H265VpsRecord vps;
    ASSERT_EQ(S_OK, Parse(MakeVps(TwoHrdEntries()), &vps));
    ASSERT_TRUE(vps.hrd_entries);
    // A second parse releases the first one's array (the leak checker would see it).
    ASSERT_EQ(S_OK, Parse(MakeVps(VpsSpec()), &vps));
    EXPECT_FALSE(vps.hrd_entries);
    EXPECT_EQ(0u, vps.vps_num_hrd_parameters);

    ASSERT_EQ(S_OK, Parse(MakeVps(TwoHrdEntries()), &vps));
    // This uses move construction, while the assertion at the top covers move assignment. The
    // array now belongs to the new record.
    H265VpsRecord moved = std::move(vps);
    EXPECT_TRUE(moved.hrd_entries);
    ClearVpsRecord(&moved);
    EXPECT_EQ(kH265NoVps, moved.vps_video_parameter_set_id);
    EXPECT_FALSE(moved.hrd_entries);
    EXPECT_EQ(0u, moved.vps_num_hrd_parameters);
    // Clearing sets the time scale to 0, unlike a parse without timing, which leaves 30.
    EXPECT_EQ(0u, moved.vps_time_scale);
}

TEST(H265VpsParser, HrdArrayAllocationFailure) {
    H265VpsRecord vps;
    AllocFailureHook hook(1);
    EXPECT_EQ(E_OUTOFMEMORY, Parse(MakeVps(TwoHrdEntries()), &vps));
    // One attempt only: the entries share a single array, and the parse gives up once that
    // allocation fails.
    EXPECT_EQ(1, hook.Calls());
    EXPECT_FALSE(vps.hrd_entries);
    // The stream names 2 entries, but the count goes back to 0 with the null array, so a loop over
    // the count touches nothing.
    EXPECT_EQ(0u, vps.vps_num_hrd_parameters);
}

// profile_tier_level with sub-layers: maxNumSubLayersMinus1 2; sub-layer 0 has profile and
// level, sub-layer 1 only a level.
TEST(H265ProfileTierLevel, SubLayers) {
    BitWriter w;
    w.U(2, 0);
    w.U(1, 1);            // general_tier_flag
    w.U(5, 2);            // Main 10
    // Flag j sits at bit 31 - j, so flag 2 is bit 29, 0x20000000.
    w.U(32, 0x20000000);  // general_profile_compatibility_flag[2]
    // In order: progressive, interlaced, non-packed, frame-only. The 1s are the first and the
    // last, the two constants expected below.
    w.Bits("1001");
    w.U(44, 0);
    w.U(8, 153);
    // One pair per sub-layer: 1 1 for sub-layer 0, then 0 1 for sub-layer 1.
    w.Bits("11 01");  // sub_layer_profile_present_flag, sub_layer_level_present_flag
    // Six pairs of 2 bits pad the flags to eight sub-layers; they are coded whenever
    // maxNumSubLayersMinus1 is above 0.
    w.U(12, 0);       // reserved_zero_2bits for i = 2 to 7
    w.U(2, 1);        // sub_layer_profile_space[0]
    w.U(1, 1);
    w.U(5, 3);
    w.U(32, 0x10000001);
    w.Bits("0110");
    w.U(44, 0xFFFFFFFFFFFull);  // sub_layer 43 constraint bits and inbld_flag, all ones
    w.U(8, 93);                 // sub_layer_level_idc[0]
    // Follows sub-layer 0's level directly, because sub-layer 1 codes no profile.
    w.U(8, 90);                 // sub_layer_level_idc[1]
    w.Flag(true);               // marker
    const std::vector<uint8_t> bytes = w.Payload();
    CRbspBitReader reader(bytes.data(), bytes.data() + bytes.size());
    H265ProfileTierLevel ptl;
    ASSERT_EQ(S_OK, reader.ParseProfileTierLevel(&ptl, 2));
    EXPECT_EQ(1, reader.ReadBit());
    EXPECT_EQ(1, ptl.general_tier_flag);
    EXPECT_EQ(2, ptl.general_profile_idc);
    EXPECT_EQ(0x20000000u, ptl.general_profile_flags.profile_compatibility_flags);
    EXPECT_EQ(kH265ProgressiveSourceFlag | kH265FrameOnlyConstraintFlag,
              ptl.general_profile_flags.constraint_flags);
    EXPECT_EQ(153, ptl.general_level_idc);
    EXPECT_EQ(1, ptl.sub_layer_profile_present_flag[0]);
    EXPECT_EQ(0, ptl.sub_layer_profile_present_flag[1]);
    EXPECT_EQ(1, ptl.sub_layer_level_present_flag[1]);
    EXPECT_EQ(1, ptl.sub_layer_profile_space[0]);
    EXPECT_EQ(1, ptl.sub_layer_tier_flag[0]);
    EXPECT_EQ(3, ptl.sub_layer_profile_idc[0]);
    EXPECT_EQ(0x10000001u, ptl.sub_layer_profile_flags[0].profile_compatibility_flags);
    EXPECT_EQ(kH265InterlacedSourceFlag | kH265NonPackedConstraintFlag,
              ptl.sub_layer_profile_flags[0].constraint_flags);
    // All 44 bits must survive, which a 32-bit field could not hold.
    EXPECT_EQ(0xFFFFFFFFFFFull, ptl.sub_layer_profile_flags[0].constraint_and_inbld_44bits);
    EXPECT_EQ(93, ptl.sub_layer_level_idc[0]);
    EXPECT_EQ(90, ptl.sub_layer_level_idc[1]);
    // With no profile coded for sub-layer 1, its field keeps 0.
    EXPECT_EQ(0, ptl.sub_layer_profile_idc[1]);
}

// One hrd_parameters structure: the two arguments the parser needs from its caller, a function
// that writes the bits, and one that checks the resulting record.
struct HrdCase {
    const char* name;
    bool commonInfPresentFlag;
    unsigned maxNumSubLayersMinus1;
    Part bits;  // followed by a marker bit 1
    std::function<void(const H265HrdRecord&)> check;
};

// Writes the common part with NAL parameters on and VCL off. The sub-picture fields go in two
// places, four before the scales and cpb_size_du_scale after them, so a reader that misses either
// place loses step.
void NalCommon(BitWriter& w, bool subPic) {
    w.Bits(subPic ? "1 0 1" : "1 0 0");
    if (subPic) {
        w.U(8, 98);  // tick_divisor_minus2
        w.U(5, 7);
        w.Flag(true);
        w.U(5, 9);
    }
    w.U(4, 2);
    w.U(4, 3);
    if (subPic)
        w.U(4, 6);  // cpb_size_du_scale
    w.U(5, 23);
    w.U(5, 15);
    w.U(5, 4);
}

const HrdCase kHrdCases[] = {
    {"fixed_pic_rate_general_flag 1 reads elemental_duration_in_tc_minus1, then cpb_cnt_minus1",
     true, 0,
     [](BitWriter& w) {
         // With NAL and VCL both 0 the rest of the common part is left out, and the sub-layer loop
         // starts at the next bit.
         w.Bits("0 0");
         w.Flag(true);
         w.Ue(5);
         w.Ue(2);
     },
     [](const H265HrdRecord& h) {
         EXPECT_EQ(1, h.fixed_pic_rate_within_cvs_flag[0]);  // inferred
         EXPECT_EQ(5u, h.elemental_duration_in_tc_minus1[0]);
         EXPECT_EQ(2, h.cpb_cnt_minus1[0]);
     }},
    {"low_delay_hrd_flag 1 leaves out cpb_cnt_minus1", true, 0,
     [](BitWriter& w) { w.Bits("0 0  0 0 1"); },
     [](const H265HrdRecord& h) {
         EXPECT_EQ(1, h.low_delay_hrd_flag[0]);
         EXPECT_EQ(0, h.cpb_cnt_minus1[0]);
     }},
    {"cpb_cnt_minus1 31 fills all 32 CPBs", true, 0,
     [](BitWriter& w) {
         NalCommon(w, false);
         w.Flag(true);
         w.Ue(0);
         w.Ue(31);
         for (unsigned i = 0; i < 32; ++i) {
             w.Ue(i);
             w.Ue(i + 100);
             // Odd entries get 1 and even ones 0, so the checks of 31 and 30 would notice a shift
             // by one.
             w.Flag(i & 1);
         }
     },
     [](const H265HrdRecord& h) {
         EXPECT_EQ(31, h.cpb_cnt_minus1[0]);
         EXPECT_EQ(31u, h.sub_layer_hrd[0].bit_rate_value_minus1[31]);
         EXPECT_EQ(131u, h.sub_layer_hrd[0].cpb_size_value_minus1[31]);
         EXPECT_EQ(1, h.sub_layer_hrd[0].cbr_flag[31]);
         EXPECT_EQ(0, h.sub_layer_hrd[0].cbr_flag[30]);
     }},
    {"sub-picture parameters add the du values", true, 0,
     [](BitWriter& w) {
         NalCommon(w, true);
         w.Flag(true);
         w.Ue(0);
         w.Ue(0);
         w.Ue(10);
         w.Ue(20);
         // The du pair is coded size first, then rate, the reverse of the pair before it; 30 and
         // 40 would expose a swap.
         w.Ue(30);
         w.Ue(40);
         w.Flag(true);
     },
     [](const H265HrdRecord& h) {
         EXPECT_EQ(98, h.tick_divisor_minus2);
         EXPECT_EQ(7, h.du_cpb_removal_delay_increment_length_minus1);
         EXPECT_EQ(1, h.sub_pic_cpb_params_in_pic_timing_sei_flag);
         EXPECT_EQ(9, h.dpb_output_delay_du_length_minus1);
         EXPECT_EQ(6, h.cpb_size_du_scale);
         EXPECT_EQ(10u, h.sub_layer_hrd[0].bit_rate_value_minus1[0]);
         EXPECT_EQ(20u, h.sub_layer_hrd[0].cpb_size_value_minus1[0]);
         EXPECT_EQ(30u, h.sub_layer_hrd[0].cpb_size_du_value_minus1[0]);
         EXPECT_EQ(40u, h.sub_layer_hrd[0].bit_rate_du_value_minus1[0]);
         EXPECT_EQ(1, h.sub_layer_hrd[0].cbr_flag[0]);
     }},
    {"three sub-layers", true, 2,
     [](BitWriter& w) {
         w.Bits("0 0");
         for (unsigned i = 0; i < 3; ++i) {
             w.Flag(true);
             // Durations 1, 2, 3 differ by sub-layer, so the checks show that each value lands at
             // its own index.
             w.Ue(i + 1);
             w.Ue(0);
         }
     },
     [](const H265HrdRecord& h) {
         EXPECT_EQ(1u, h.elemental_duration_in_tc_minus1[0]);
         EXPECT_EQ(3u, h.elemental_duration_in_tc_minus1[2]);
     }},
    // H.265 E.2.2: only the common part is left out.
    {"commonInfPresentFlag 0 still reads the sub-layer part", false, 0,
     [](BitWriter& w) {
         w.Flag(true);
         w.Ue(3);
         w.Ue(0);
     },
     [](const H265HrdRecord& h) {
         EXPECT_EQ(3u, h.elemental_duration_in_tc_minus1[0]);
         // Nothing was inherited in this direct call, so the flag is still 0 and no CPB values are
         // expected after the count.
         EXPECT_EQ(0, h.nal_hrd_parameters_present_flag);
     }},
};

TEST(H265HrdParameters, Syntax) {
    for (const HrdCase& c : kHrdCases) {
        SCOPED_TRACE(c.name);
        BitWriter w;
        c.bits(w);
        w.Flag(true);
        const std::vector<uint8_t> bytes = w.Payload();
        CRbspBitReader reader(bytes.data(), bytes.data() + bytes.size());
        // A new record for each case, so fields that a case leaves uncoded are checked against
        // their defaults, not against the previous case's values.
        H265HrdRecord hrd;
        ASSERT_EQ(S_OK,
                  reader.ParseHrdParameters(&hrd, c.commonInfPresentFlag, c.maxNumSubLayersMinus1));
        // The marker is found here only if the parser consumed as many bits as the case wrote.
        EXPECT_EQ(1, reader.ReadBit());
        c.check(hrd);
    }
}

}  // namespace
