// seq_parameter_set_rbsp, H.265 7.3.2.2.1.
#pragma once

#include <cstdint>
#include <type_traits>

#include "hevc/syntax/h265_ptl.h"
#include "hevc/syntax/h265_rps.h"
#include "hevc/syntax/h265_scaling_list.h"
#include "hevc/syntax/h265_vui.h"

// H.265 7.4.3.2.1: sps_max_sub_layers_minus1 <= 6. The value 7 is refused.
constexpr unsigned kH265MaxSpsSubLayers = 7;
// H.265 7.4.3.2.1: num_short_term_ref_pic_sets <= 64; the table keeps 65 sets (0 to 64).
// A count above 65 is refused.
constexpr unsigned kH265ShortTermRpsCapacity = 65;
// H.265 7.4.3.2.1: num_long_term_ref_pics_sps <= 32. A larger count is refused.
constexpr unsigned kH265MaxLongTermRefPicsSps = 32;
// H.265 A.4.1: CtbLog2SizeY is 4 to 6 (16 x 16 to 64 x 64). Outside that the slice-address
// bit count cannot be worked out and the SPS parse fails.
constexpr unsigned kH265MinCtbLog2SizeY = 4;
constexpr unsigned kH265MaxCtbLog2SizeY = 6;
// slice_segment_address is read into 32 bits.
constexpr unsigned kH265MaxSliceAddressBits = 32;

// Plain data with no heap memory: owners embed it and clear it with one fill.
struct H265SpsRecord {
    uint8_t sps_video_parameter_set_id = 0;
    uint8_t sps_max_sub_layers_minus1 = 0;
    uint8_t sps_temporal_id_nesting_flag = 0;
    H265ProfileTierLevel profile_tier_level;
    uint8_t sps_seq_parameter_set_id = 0;
    uint8_t chroma_format_idc = 0;
    uint8_t separate_colour_plane_flag = 0;
    uint32_t pic_width_in_luma_samples = 0;
    uint32_t pic_height_in_luma_samples = 0;
    uint8_t conformance_window_flag = 0;
    uint32_t conf_win_left_offset = 0;
    uint32_t conf_win_right_offset = 0;
    uint32_t conf_win_top_offset = 0;
    uint32_t conf_win_bottom_offset = 0;
    uint8_t bit_depth_luma_minus8 = 0;
    uint8_t bit_depth_chroma_minus8 = 0;
    uint8_t log2_max_pic_order_cnt_lsb_minus4 = 0;
    uint8_t sps_sub_layer_ordering_info_present_flag = 0;
    uint32_t sps_max_dec_pic_buffering_minus1[kH265MaxSpsSubLayers] = {};
    uint32_t sps_max_num_reorder_pics[kH265MaxSpsSubLayers] = {};
    uint32_t sps_max_latency_increase_plus1[kH265MaxSpsSubLayers] = {};
    uint8_t log2_min_luma_coding_block_size_minus3 = 0;
    uint8_t log2_diff_max_min_luma_coding_block_size = 0;
    uint8_t log2_min_luma_transform_block_size_minus2 = 0;
    uint8_t log2_diff_max_min_luma_transform_block_size = 0;
    uint8_t max_transform_hierarchy_depth_inter = 0;
    uint8_t max_transform_hierarchy_depth_intra = 0;
    uint8_t scaling_list_enabled_flag = 0;
    uint8_t sps_scaling_list_data_present_flag = 0;
    H265ScalingListData scaling_list_data;
    uint8_t amp_enabled_flag = 0;
    uint8_t sample_adaptive_offset_enabled_flag = 0;
    uint8_t pcm_enabled_flag = 0;
    uint8_t pcm_sample_bit_depth_luma_minus1 = 0;
    uint8_t pcm_sample_bit_depth_chroma_minus1 = 0;
    uint8_t log2_min_pcm_luma_coding_block_size_minus3 = 0;
    uint8_t log2_diff_max_min_pcm_luma_coding_block_size = 0;
    uint8_t pcm_loop_filter_disabled_flag = 0;
    uint8_t num_short_term_ref_pic_sets = 0;
    H265ShortTermRps short_term_ref_pic_sets[kH265ShortTermRpsCapacity];
    uint8_t long_term_ref_pics_present_flag = 0;
    uint8_t num_long_term_ref_pics_sps = 0;
    uint32_t lt_ref_pic_poc_lsb_sps[kH265MaxLongTermRefPicsSps] = {};
    uint32_t used_by_curr_pic_lt_sps_flag = 0;  // bit i for entry i
    uint8_t sps_temporal_mvp_enabled_flag = 0;
    uint8_t strong_intra_smoothing_enabled_flag = 0;
    uint8_t vui_parameters_present_flag = 0;
    H265VuiRecord vui;
    uint8_t sps_extension_present_flag = 0;

    // Derived (H.265 7.4.7.1): the length of slice_segment_address,
    // Ceil(Log2(PicSizeInCtbsY)), 0 to 32.
    uint32_t slice_segment_address_bits = 0;
};

static_assert(std::is_trivially_copyable<H265SpsRecord>::value, "cleared with one fill");

// Zeroes the record.
void ClearSpsRecord(H265SpsRecord* sps);
