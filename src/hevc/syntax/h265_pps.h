// pic_parameter_set_rbsp, H.265 7.3.2.3.1.
#pragma once

#include <cstdint>

#include "hevc/syntax/h265_scaling_list.h"
#include "hevc/syntax/heap_array.h"

// H.265 Table A.8: at most 20 tile columns and 22 tile rows at any level, so
// num_tile_columns_minus1 <= 19 and num_tile_rows_minus1 <= 21. Larger counts are refused.
constexpr unsigned kH265MaxTileColumns = 20;
constexpr unsigned kH265MaxTileRows = 22;

// Owns its tile arrays: move-only; ClearPpsRecord or the next ParsePps releases them.
struct H265PpsRecord {
    uint8_t pps_pic_parameter_set_id = 0;
    uint8_t pps_seq_parameter_set_id = 0;
    uint8_t dependent_slice_segments_enabled_flag = 0;
    uint8_t output_flag_present_flag = 0;
    uint8_t num_extra_slice_header_bits = 0;
    uint8_t sign_data_hiding_enabled_flag = 0;
    uint8_t cabac_init_present_flag = 0;
    uint8_t num_ref_idx_l0_default_active_minus1 = 0;
    uint8_t num_ref_idx_l1_default_active_minus1 = 0;
    int32_t init_qp_minus26 = 0;
    uint8_t constrained_intra_pred_flag = 0;
    uint8_t transform_skip_enabled_flag = 0;
    uint8_t cu_qp_delta_enabled_flag = 0;
    uint8_t diff_cu_qp_delta_depth = 0;
    int32_t pps_cb_qp_offset = 0;
    int32_t pps_cr_qp_offset = 0;
    uint8_t pps_slice_chroma_qp_offsets_present_flag = 0;
    uint8_t weighted_pred_flag = 0;
    uint8_t weighted_bipred_flag = 0;
    uint8_t transquant_bypass_enabled_flag = 0;
    uint8_t tiles_enabled_flag = 0;
    uint8_t entropy_coding_sync_enabled_flag = 0;
    uint32_t num_tile_columns_minus1 = 0;
    uint32_t num_tile_rows_minus1 = 0;
    uint8_t uniform_spacing_flag = 0;
    // num_tile_columns_minus1 and num_tile_rows_minus1 entries when uniform_spacing_flag
    // is 0; null otherwise, and for a count of 0.
    HeapArray<uint32_t> column_width_minus1;
    HeapArray<uint32_t> row_height_minus1;
    uint8_t loop_filter_across_tiles_enabled_flag = 0;
    uint8_t pps_loop_filter_across_slices_enabled_flag = 0;
    uint8_t deblocking_filter_control_present_flag = 0;
    uint8_t deblocking_filter_override_enabled_flag = 0;
    uint8_t pps_deblocking_filter_disabled_flag = 0;
    int8_t pps_beta_offset_div2 = 0;
    int8_t pps_tc_offset_div2 = 0;
    uint8_t pps_scaling_list_data_present_flag = 0;
    H265ScalingListData scaling_list_data;
    uint8_t lists_modification_present_flag = 0;
    uint8_t log2_parallel_merge_level_minus2 = 0;
    uint8_t slice_segment_header_extension_present_flag = 0;
};

// Releases the tile arrays and zeroes the record.
void ClearPpsRecord(H265PpsRecord* pps);
