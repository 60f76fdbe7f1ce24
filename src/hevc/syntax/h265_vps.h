// video_parameter_set_rbsp, H.265 7.3.2.1.
#pragma once

#include <cstdint>

#include "hevc/syntax/h265_hrd.h"
#include "hevc/syntax/h265_ptl.h"
#include "hevc/syntax/heap_array.h"

// Sub-layer ordering tables (vps_max_sub_layers_minus1 is a 3-bit field).
constexpr unsigned kH265VpsSubLayerCapacity = 32;
// layer_id_included_flag: rows 1 to 31 for layer sets 1 to 31, columns for layer ids
// 0 to 31. A layer set or layer id beyond them is refused.
constexpr unsigned kH265VpsLayerSetCapacity = 32;
constexpr unsigned kH265VpsLayerIdCapacity = 32;
// H.265 7.4.3.1: vps_num_hrd_parameters <= vps_num_layer_sets_minus1 + 1, and
// vps_num_layer_sets_minus1 <= 1023.
constexpr unsigned kH265MaxVpsHrdParameters = 1024;
// vps_video_parameter_set_id of a record that holds no VPS (the field is 4 bits).
constexpr uint8_t kH265NoVps = 16;

struct H265VpsHrdEntry {
    uint32_t hrd_layer_set_idx;
    uint8_t cprms_present_flag;
    H265HrdRecord hrd_parameters;
};

// Owns its HRD array: move-only; ClearVpsRecord or the next ParseVps releases it.
// A default-constructed record holds no VPS.
struct H265VpsRecord {
    uint8_t vps_video_parameter_set_id = kH265NoVps;
    uint8_t vps_max_layers_minus1 = 0;
    uint8_t vps_max_sub_layers_minus1 = 0;
    uint8_t vps_temporal_id_nesting_flag = 0;
    H265ProfileTierLevel profile_tier_level;
    uint8_t vps_sub_layer_ordering_info_present_flag = 0;
    uint8_t vps_max_dec_pic_buffering_minus1[kH265VpsSubLayerCapacity] = {};
    uint8_t vps_max_num_reorder_pics[kH265VpsSubLayerCapacity] = {};
    uint8_t vps_max_latency_increase_plus1[kH265VpsSubLayerCapacity] = {};
    uint8_t vps_max_layer_id = 0;
    uint8_t vps_num_layer_sets_minus1 = 0;
    // Row 0 is not used.
    uint8_t layer_id_included_flag[kH265VpsLayerSetCapacity][kH265VpsLayerIdCapacity] = {};
    uint8_t vps_timing_info_present_flag = 0;
    uint32_t vps_num_units_in_tick = 0;  // 1 after a parse without timing information
    uint32_t vps_time_scale = 0;         // 30 after a parse without timing information
    uint8_t vps_poc_proportional_to_timing_flag = 0;
    uint32_t vps_num_ticks_poc_diff_one_minus1 = 0;
    uint32_t vps_num_hrd_parameters = 0;
    // vps_num_hrd_parameters entries; null when there are none.
    HeapArray<H265VpsHrdEntry> hrd_entries;
    uint8_t vps_extension_flag = 0;
};

// Releases the HRD array and zeroes the record, with vps_video_parameter_set_id 16
// (no VPS).
void ClearVpsRecord(H265VpsRecord* vps);
