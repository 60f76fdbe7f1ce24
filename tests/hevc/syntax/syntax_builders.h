// Test-only: small H.265 parameter sets written element by element (H.265 7.3.2), with
// the parts that a test varies left to callbacks. Each answers the bytes after the NAL
// unit header.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "common/bit_writer.h"

namespace hevc_test {

using vt_test::BitWriter;
using Part = std::function<void(BitWriter&)>;

// profile_tier_level(1, maxNumSubLayersMinus1): Main profile, level 4 (general_level_idc
// 120), progressive and frame-only, no sub-layer profile or level.
void WritePtl(BitWriter& w, unsigned maxNumSubLayersMinus1);

struct SpsSpec {
    unsigned sps_max_sub_layers_minus1 = 0;
    uint64_t chroma_format_idc = 1;
    uint64_t pic_width_in_luma_samples = 1920;
    uint64_t pic_height_in_luma_samples = 1080;
    bool conformance_window_flag = false;
    uint64_t conf_win_offsets[4] = {};  // left, right, top, bottom
    uint64_t log2_max_pic_order_cnt_lsb_minus4 = 4;
    bool sps_sub_layer_ordering_info_present_flag = true;
    uint64_t log2_min_luma_coding_block_size_minus3 = 0;
    uint64_t log2_diff_max_min_luma_coding_block_size = 3;  // 64 x 64 coding tree blocks
    // num_short_term_ref_pic_sets and the sets; by default 0 sets.
    Part shortTermRefPicSets = [](BitWriter& w) { w.Ue(0); };
    // long_term_ref_pics_present_flag and what it governs; by default 0.
    Part longTermRefPics = [](BitWriter& w) { w.Flag(false); };
    // vui_parameters_present_flag and the VUI; by default 0.
    Part vui = [](BitWriter& w) { w.Flag(false); };
    // The last element read: 1 shows that everything before it was read in step.
    bool sps_extension_present_flag = true;
};
std::vector<uint8_t> MakeSps(const SpsSpec& spec);

struct VpsSpec {
    unsigned vps_max_sub_layers_minus1 = 0;
    uint64_t vps_max_layer_id = 0;
    uint64_t vps_num_layer_sets_minus1 = 0;  // every layer_id_included_flag written as 1
    bool vps_timing_info_present_flag = false;
    uint32_t vps_num_units_in_tick = 1001;
    uint32_t vps_time_scale = 60000;
    // vps_num_hrd_parameters and the entries (only with timing information); by default 0.
    Part hrdParameters = [](BitWriter& w) { w.Ue(0); };
    bool vps_extension_flag = true;
};
std::vector<uint8_t> MakeVps(const VpsSpec& spec);

struct PpsSpec {
    bool dependent_slice_segments_enabled_flag = false;
    bool output_flag_present_flag = false;
    unsigned num_extra_slice_header_bits = 0;
    // tiles_enabled_flag, entropy_coding_sync_enabled_flag and, with tiles, the tile part
    // up to loop_filter_across_tiles_enabled_flag; by default both flags 0.
    Part tiles = [](BitWriter& w) { w.Bits("00"); };
    bool slice_segment_header_extension_present_flag = true;
};
std::vector<uint8_t> MakePps(const PpsSpec& spec);

}  // namespace hevc_test
