// The PPS parse and the ownership of its tile arrays.
#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

#include "hevc/syntax/alloc_failure_hook.h"
#include "hevc/syntax/h265_parameter_sets.h"
#include "hevc/syntax/syntax_builders.h"

namespace {

using namespace hevc_test;

// Checks how the PPS parser fills a caller-owned record and who owns the two tile arrays inside
// it. A test describes a PPS as a spec or writes its bits by hand, turns it into payload bytes and
// hands them to Parse, which runs a new reader over them. Several tests reuse one record for
// successive parses, so state left by the earlier parse would show up in the later checks. The
// failure tests put an allocation hook in place first, to tell a failed allocation from a refused
// stream.
static_assert(!std::is_copy_constructible<H265PpsRecord>::value, "owns its tile arrays");
static_assert(!std::is_copy_assignable<H265PpsRecord>::value, "owns its tile arrays");

HRESULT Parse(const std::vector<uint8_t>& payload, H265PpsRecord* pps) {
    // The reader gets two pointers, begin and end, so the payload must outlive the parse; the
    // reference parameter ensures that here.
    CRbspBitReader reader(payload.data(), payload.data() + payload.size());
    return reader.ParsePps(pps);
}

// Non-uniform tiles: num_tile_columns_minus1 widths, then num_tile_rows_minus1 heights.
PpsSpec NonUniformTiles(std::vector<uint64_t> widths, std::vector<uint64_t> heights) {
    PpsSpec s;
    // Captured by copy: the lambda is called from MakePps, after both parameters have gone out of
    // scope.
    s.tiles = [=](BitWriter& w) {
        w.Bits("1 0");  // tiles_enabled_flag, entropy_coding_sync_enabled_flag
        // The last column's width is not coded, so the list length is already the minus1 value:
        // widths {3, 4} write 2 and mean three columns.
        w.Ue(widths.size());
        w.Ue(heights.size());
        w.Flag(false);  // uniform_spacing_flag
        for (uint64_t v : widths)
            w.Ue(v);
        for (uint64_t v : heights)
            w.Ue(v);
        w.Flag(true);  // loop_filter_across_tiles_enabled_flag
    };
    return s;
}

TEST(H265PpsParser, Fields) {
    H265PpsRecord pps;
    ASSERT_EQ(S_OK, Parse(MakePps(PpsSpec()), &pps));
    EXPECT_EQ(1, pps.sign_data_hiding_enabled_flag);
    EXPECT_EQ(-3, pps.init_qp_minus26);
    EXPECT_EQ(1, pps.cu_qp_delta_enabled_flag);
    EXPECT_EQ(1, pps.diff_cu_qp_delta_depth);
    EXPECT_EQ(2, pps.pps_cb_qp_offset);
    EXPECT_EQ(-2, pps.pps_cr_qp_offset);
    EXPECT_EQ(1, pps.pps_loop_filter_across_slices_enabled_flag);
    EXPECT_EQ(1, pps.deblocking_filter_control_present_flag);
    EXPECT_EQ(-1, pps.pps_beta_offset_div2);
    EXPECT_EQ(2, pps.pps_tc_offset_div2);
    EXPECT_EQ(1, pps.slice_segment_header_extension_present_flag);
    // Without tiles both pointers stay null, so code using the record must test them before
    // indexing.
    EXPECT_FALSE(pps.column_width_minus1);
    EXPECT_FALSE(pps.row_height_minus1);
}

TEST(H265PpsParser, NonUniformTiles) {
    H265PpsRecord pps;
    ASSERT_EQ(S_OK, Parse(MakePps(NonUniformTiles({3, 4}, {5})), &pps));
    EXPECT_EQ(1, pps.tiles_enabled_flag);
    EXPECT_EQ(2u, pps.num_tile_columns_minus1);
    EXPECT_EQ(1u, pps.num_tile_rows_minus1);
    ASSERT_TRUE(pps.column_width_minus1);
    ASSERT_TRUE(pps.row_height_minus1);
    EXPECT_EQ(3u, pps.column_width_minus1[0]);
    EXPECT_EQ(4u, pps.column_width_minus1[1]);
    EXPECT_EQ(5u, pps.row_height_minus1[0]);
    EXPECT_EQ(1, pps.loop_filter_across_tiles_enabled_flag);
    // This flag comes after the tile syntax, so it reads as 1 only if the tile elements were
    // consumed bit for bit.
    EXPECT_EQ(1, pps.slice_segment_header_extension_present_flag);

    // num_tile_columns_minus1 0 needs no array and is no failure.
    ASSERT_EQ(S_OK, Parse(MakePps(NonUniformTiles({}, {7})), &pps));
    // The record still held the two-entry column array of the parse above, so null here also shows
    // that the old array was dropped.
    EXPECT_FALSE(pps.column_width_minus1);
    ASSERT_TRUE(pps.row_height_minus1);
    EXPECT_EQ(7u, pps.row_height_minus1[0]);
    EXPECT_EQ(1, pps.slice_segment_header_extension_present_flag);

    // The next parse releases the arrays (the leak checker would see them).
    ASSERT_EQ(S_OK, Parse(MakePps(PpsSpec()), &pps));
    EXPECT_FALSE(pps.row_height_minus1);
    ASSERT_EQ(S_OK, Parse(MakePps(NonUniformTiles({1}, {1})), &pps));
    // Clearing resets the count together with the pointer, so no count is left that promises
    // entries in a null array.
    ClearPpsRecord(&pps);
    EXPECT_FALSE(pps.column_width_minus1);
    EXPECT_EQ(0u, pps.num_tile_columns_minus1);
}

TEST(H265PpsParser, TileArrayAllocationFailure) {
    struct Case {
        const char* name;
        // The number of the first allocation that fails: the column array is allocation 1 and the
        // row array allocation 2.
        int failFrom;
        bool columnsKept;
    } const kCases[] = {
        {"the column array fails", 1, false},
        {"the row array fails; the column array stays owned", 2, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        H265PpsRecord pps;
        // Declared after the record, so the hook is destroyed first and the record releases a kept
        // column array without it.
        AllocFailureHook hook(c.failFrom);
        EXPECT_EQ(E_OUTOFMEMORY, Parse(MakePps(NonUniformTiles({3, 4}, {5})), &pps));
        EXPECT_EQ(c.columnsKept, static_cast<bool>(pps.column_width_minus1));
        EXPECT_FALSE(pps.row_height_minus1);
    }
}

// A PPS of a dozen bytes that names 2^30 tile columns (a 4 GB array): refused before
// anything is allocated.
TEST(H265PpsParser, HugeTileCountAllocatesNothing) {
    BitWriter w;
    w.Bits("1 1");          // pps_pic_parameter_set_id, pps_seq_parameter_set_id: 0
    w.Bits("0 0 000 0 0");  // through cabac_init_present_flag
    w.Bits("1 1 1");        // the two num_ref_idx defaults, init_qp_minus26: 0
    w.Bits("0 0 0");        // constrained_intra_pred, transform_skip, cu_qp_delta_enabled
    w.Bits("1 1");          // pps_cb_qp_offset, pps_cr_qp_offset: 0
    w.Bits("0 0 0 0");      // chroma offsets, weighted pred and bipred, transquant bypass
    w.Bits("1 0");          // tiles_enabled_flag, entropy_coding_sync_enabled_flag
    // Codes 2^30 in 61 bits: 30 zeros, a 1, then 30 more bits. With the 23 bits before and the 2
    // after, that makes 86 bits, so the payload stays tiny.
    w.Ue(1u << 30);         // num_tile_columns_minus1
    w.Ue(0);
    // No widths follow, so the refusal has to come from the count itself.
    w.Flag(false);  // uniform_spacing_flag
    const std::vector<uint8_t> payload = w.Payload();
    EXPECT_LE(payload.size(), 13u);
    H265PpsRecord pps;
    AllocFailureHook hook(0);
    // The refusal code, not E_OUTOFMEMORY: the stream is rejected for its content, before memory
    // comes into play.
    EXPECT_EQ(kH265ParseRefused, Parse(payload, &pps));
    EXPECT_EQ(0, hook.Calls());
    EXPECT_FALSE(pps.column_width_minus1);
}

}  // namespace
