// vui_parameters, H.265 E.2.1.
#pragma once

#include <cstdint>

#include "hevc/syntax/h265_hrd.h"

// H.265 Table E.1.
constexpr uint8_t kH265ExtendedSar = 255;

// Elements of an absent part stay 0; the standard's inferred values are not filled in.
struct H265VuiRecord {
    uint8_t aspect_ratio_info_present_flag = 0;
    uint8_t aspect_ratio_idc = 0;
    // Used when aspect_ratio_idc is kH265ExtendedSar; for other codes the ratio follows from the
    // code itself and both sizes stay 0.
    uint16_t sar_width = 0;
    uint16_t sar_height = 0;
    uint8_t overscan_info_present_flag = 0;
    uint8_t overscan_appropriate_flag = 0;
    uint8_t video_signal_type_present_flag = 0;
    uint8_t video_format = 0;
    uint8_t video_full_range_flag = 0;
    uint8_t colour_description_present_flag = 0;
    // While colour_description_present_flag is 0 these three read 0, although the standard infers
    // 2 (unspecified), so test the flag before using them.
    uint8_t colour_primaries = 0;
    uint8_t transfer_characteristics = 0;
    uint8_t matrix_coeffs = 0;
    uint8_t chroma_loc_info_present_flag = 0;
    uint32_t chroma_sample_loc_type_top_field = 0;
    uint32_t chroma_sample_loc_type_bottom_field = 0;
    uint8_t neutral_chroma_indication_flag = 0;
    uint8_t field_seq_flag = 0;
    uint8_t frame_field_info_present_flag = 0;
    uint8_t default_display_window_flag = 0;
    uint32_t def_disp_win_left_offset = 0;
    uint32_t def_disp_win_right_offset = 0;
    uint32_t def_disp_win_top_offset = 0;
    uint32_t def_disp_win_bottom_offset = 0;
    uint8_t vui_timing_info_present_flag = 0;
    // One clock tick is vui_num_units_in_tick / vui_time_scale seconds: 1001 and 60000 give about
    // 16.7 ms. Both are 0 without timing information, so check the flag before dividing.
    uint32_t vui_num_units_in_tick = 0;
    uint32_t vui_time_scale = 0;
    uint8_t vui_poc_proportional_to_timing_flag = 0;
    uint32_t vui_num_ticks_poc_diff_one_minus1 = 0;
    uint8_t vui_hrd_parameters_present_flag = 0;
    H265HrdRecord hrd_parameters;
    uint8_t bitstream_restriction_flag = 0;
    uint8_t tiles_fixed_structure_flag = 0;
    // With bitstream_restriction_flag 0 this reads 0 while the standard infers 1; that flag tells
    // a 0 that was sent from an absent element.
    uint8_t motion_vectors_over_pic_boundaries_flag = 0;
    uint8_t restricted_ref_pic_lists_flag = 0;
    uint32_t min_spatial_segmentation_idc = 0;
    uint32_t max_bytes_per_pic_denom = 0;
    uint8_t max_bits_per_min_cu_denom = 0;
    uint8_t log2_max_mv_length_horizontal = 0;
    uint8_t log2_max_mv_length_vertical = 0;
};
