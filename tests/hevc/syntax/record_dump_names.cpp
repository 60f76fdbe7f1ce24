/*
 * Flattens decoded H.265 parameter-set and slice-header records into maps keyed by syntax element
 * name, with array indices written into the key. Each of the four builders fills a fresh map and
 * returns it. The VPS and SPS builders hand theirs by pointer to shared helpers for profile, HRD
 * and VUI data, which add entries to the same map. Separate predicates classify bare element
 * names: those the records do not carry, and those that belong to HRD structures. The key
 * spellings in the builders and the predicates have to stay in step.
 */
#include "hevc/syntax/record_dump_names.h"

#include <set>

namespace hevc_test {

namespace {

// The index goes straight after the name in decimal with no spaces, so "cpb_cnt_minus1" with 2
// becomes "cpb_cnt_minus1[2]". Lookups are by whole string, so a change to this format changes
// every indexed key.
std::string Sub(const std::string& name, unsigned i) {
    return name + "[" + std::to_string(i) + "]";
}
// Applies the one-index form twice, outer index first: i = 1 and j = 3 on "cbr_flag" give
// "cbr_flag[1]" and then "cbr_flag[1][3]".
std::string Sub(const std::string& name, unsigned i, unsigned j) {
    return Sub(Sub(name, i), j);
}

// The suffix carries an optional sub-layer index and sits between the name and the flag index.
// With prefix "sub_layer_" and suffix "[2]", compatibility flag 5 is entered as
// "sub_layer_profile_compatibility_flag[2][5]", while progressive_source_flag gets just the "[2]".
// An empty suffix yields the general form.
void PutProfileFlags(NamedValues* m, const std::string& prefix, const std::string& suffix,
                     const H265ProfileFlags& flags) {
    // Flag 0 is the most significant bit of the 32-bit word, hence the shift by 31 - j. A word of
    // 0x60000000 has bits 30 and 29 set, so flags 1 and 2 become 1 and the other entries 0.
    for (unsigned j = 0; j < 32; ++j) {
        (*m)[Sub(prefix + "profile_compatibility_flag" + suffix, j)] =
            (flags.profile_compatibility_flags >> (31 - j)) & 1;
    }
    // These four flags share one word and are picked out by mask. Comparing with zero stores 0 or
    // 1 instead of the mask's own bit value, which would not match a one-bit syntax element.
    const uint32_t c = flags.constraint_flags;
    (*m)[prefix + "progressive_source_flag" + suffix] = (c & kH265ProgressiveSourceFlag) != 0;
    (*m)[prefix + "interlaced_source_flag" + suffix] = (c & kH265InterlacedSourceFlag) != 0;
    (*m)[prefix + "non_packed_constraint_flag" + suffix] = (c & kH265NonPackedConstraintFlag) != 0;
    (*m)[prefix + "frame_only_constraint_flag" + suffix] = (c & kH265FrameOnlyConstraintFlag) != 0;
}

// Enters the general profile, tier and level first, then one group per lower sub-layer. The count
// is used directly as an index limit, so it must fit the sub_layer_ arrays of the record.
void PutPtl(NamedValues* m, const H265ProfileTierLevel& ptl, unsigned maxNumSubLayersMinus1) {
    (*m)["general_profile_space"] = ptl.general_profile_space;
    (*m)["general_tier_flag"] = ptl.general_tier_flag;
    (*m)["general_profile_idc"] = ptl.general_profile_idc;
    PutProfileFlags(m, "general_", "", ptl.general_profile_flags);
    (*m)["general_level_idc"] = ptl.general_level_idc;
    // The limit is exclusive because the general_ fields describe the highest sub-layer. A value
    // of 2 gives groups 0 and 1, and 0 gives none. The present flags do not gate the other
    // entries, so a sub-layer without profile or level information still shows the values held in
    // the record.
    for (unsigned i = 0; i < maxNumSubLayersMinus1; ++i) {
        (*m)[Sub("sub_layer_profile_present_flag", i)] = ptl.sub_layer_profile_present_flag[i];
        (*m)[Sub("sub_layer_level_present_flag", i)] = ptl.sub_layer_level_present_flag[i];
        (*m)[Sub("sub_layer_profile_space", i)] = ptl.sub_layer_profile_space[i];
        (*m)[Sub("sub_layer_tier_flag", i)] = ptl.sub_layer_tier_flag[i];
        (*m)[Sub("sub_layer_profile_idc", i)] = ptl.sub_layer_profile_idc[i];
        // The index is passed as text, not through Sub, because the helper must append its own
        // flag index after it for the compatibility flags.
        PutProfileFlags(m, "sub_layer_", "[" + std::to_string(i) + "]",
                        ptl.sub_layer_profile_flags[i]);
        (*m)[Sub("sub_layer_level_idc", i)] = ptl.sub_layer_level_idc[i];
    }
}

// The prefix is put before each key so that several HRD structures can live in one map without
// overwriting each other. The VPS passes a prefix such as "hrd[0].", the VUI an empty one.
void PutHrd(NamedValues* m, const std::string& prefix, const H265HrdRecord& hrd,
            bool commonInfPresentFlag, unsigned maxNumSubLayersMinus1) {
    // The common elements belong to the syntax of an HRD structure only when this flag is set.
    // Otherwise their keys are left out altogether, which differs from entering them as 0.
    if (commonInfPresentFlag) {
        (*m)[prefix + "nal_hrd_parameters_present_flag"] = hrd.nal_hrd_parameters_present_flag;
        (*m)[prefix + "vcl_hrd_parameters_present_flag"] = hrd.vcl_hrd_parameters_present_flag;
        (*m)[prefix + "sub_pic_hrd_params_present_flag"] = hrd.sub_pic_hrd_params_present_flag;
        (*m)[prefix + "tick_divisor_minus2"] = hrd.tick_divisor_minus2;
        (*m)[prefix + "du_cpb_removal_delay_increment_length_minus1"] =
            hrd.du_cpb_removal_delay_increment_length_minus1;
        (*m)[prefix + "sub_pic_cpb_params_in_pic_timing_sei_flag"] =
            hrd.sub_pic_cpb_params_in_pic_timing_sei_flag;
        (*m)[prefix + "dpb_output_delay_du_length_minus1"] = hrd.dpb_output_delay_du_length_minus1;
        (*m)[prefix + "bit_rate_scale"] = hrd.bit_rate_scale;
        (*m)[prefix + "cpb_size_scale"] = hrd.cpb_size_scale;
        (*m)[prefix + "cpb_size_du_scale"] = hrd.cpb_size_du_scale;
        (*m)[prefix + "initial_cpb_removal_delay_length_minus1"] =
            hrd.initial_cpb_removal_delay_length_minus1;
        (*m)[prefix + "au_cpb_removal_delay_length_minus1"] =
            hrd.au_cpb_removal_delay_length_minus1;
        (*m)[prefix + "dpb_output_delay_length_minus1"] = hrd.dpb_output_delay_length_minus1;
    }
    // The limit is inclusive here, unlike the profile loop: HRD data exists for the highest
    // sub-layer too. With maxNumSubLayersMinus1 = 2 this covers 0, 1 and 2, and with 0 it still
    // runs once.
    for (unsigned i = 0; i <= maxNumSubLayersMinus1; ++i) {
        (*m)[Sub(prefix + "fixed_pic_rate_general_flag", i)] = hrd.fixed_pic_rate_general_flag[i];
        // H.265 E.3.2 infers 1 when fixed_pic_rate_general_flag is 1; the dump prints it
        // only when it is read.
        if (!hrd.fixed_pic_rate_general_flag[i]) {
            (*m)[Sub(prefix + "fixed_pic_rate_within_cvs_flag", i)] =
                hrd.fixed_pic_rate_within_cvs_flag[i];
        }
        (*m)[Sub(prefix + "elemental_duration_in_tc_minus1", i)] =
            hrd.elemental_duration_in_tc_minus1[i];
        (*m)[Sub(prefix + "low_delay_hrd_flag", i)] = hrd.low_delay_hrd_flag[i];
        (*m)[Sub(prefix + "cpb_cnt_minus1", i)] = hrd.cpb_cnt_minus1[i];
        // The per-CPB values sit in one structure for each sub-layer. The keys built from it do
        // not tell NAL from VCL parameters.
        const H265SubLayerHrd& sub = hrd.sub_layer_hrd[i];
        // Runs over the full capacity, not up to cpb_cnt_minus1, so entries exist for CPBs beyond
        // the signalled count. A key found here therefore does not show that the element was
        // coded; cpb_cnt_minus1 has to be consulted for that.
        for (unsigned j = 0; j < kH265MaxCpbCnt; ++j) {
            (*m)[Sub(prefix + "bit_rate_value_minus1", i, j)] = sub.bit_rate_value_minus1[j];
            (*m)[Sub(prefix + "cpb_size_value_minus1", i, j)] = sub.cpb_size_value_minus1[j];
            (*m)[Sub(prefix + "cpb_size_du_value_minus1", i, j)] = sub.cpb_size_du_value_minus1[j];
            (*m)[Sub(prefix + "bit_rate_du_value_minus1", i, j)] = sub.bit_rate_du_value_minus1[j];
            (*m)[Sub(prefix + "cbr_flag", i, j)] = sub.cbr_flag[j];
        }
    }
}

// Outside the HRD part, elements are entered whatever their governing present flags say, so
// sar_width appears even when aspect_ratio_info_present_flag is 0, with the value held in the
// record. The field matrix_coeffs is entered under the syntax name matrix_coefficients, so keys
// cannot simply be derived from field names.
void PutVui(NamedValues* m, const H265VuiRecord& vui, unsigned sps_max_sub_layers_minus1) {
    (*m)["aspect_ratio_info_present_flag"] = vui.aspect_ratio_info_present_flag;
    (*m)["aspect_ratio_idc"] = vui.aspect_ratio_idc;
    (*m)["sar_width"] = vui.sar_width;
    (*m)["sar_height"] = vui.sar_height;
    (*m)["overscan_info_present_flag"] = vui.overscan_info_present_flag;
    (*m)["overscan_appropriate_flag"] = vui.overscan_appropriate_flag;
    (*m)["video_signal_type_present_flag"] = vui.video_signal_type_present_flag;
    (*m)["video_format"] = vui.video_format;
    (*m)["video_full_range_flag"] = vui.video_full_range_flag;
    (*m)["colour_description_present_flag"] = vui.colour_description_present_flag;
    (*m)["colour_primaries"] = vui.colour_primaries;
    (*m)["transfer_characteristics"] = vui.transfer_characteristics;
    (*m)["matrix_coefficients"] = vui.matrix_coeffs;
    (*m)["chroma_loc_info_present_flag"] = vui.chroma_loc_info_present_flag;
    (*m)["chroma_sample_loc_type_top_field"] = vui.chroma_sample_loc_type_top_field;
    (*m)["chroma_sample_loc_type_bottom_field"] = vui.chroma_sample_loc_type_bottom_field;
    (*m)["neutral_chroma_indication_flag"] = vui.neutral_chroma_indication_flag;
    (*m)["field_seq_flag"] = vui.field_seq_flag;
    (*m)["frame_field_info_present_flag"] = vui.frame_field_info_present_flag;
    (*m)["default_display_window_flag"] = vui.default_display_window_flag;
    (*m)["def_disp_win_left_offset"] = vui.def_disp_win_left_offset;
    (*m)["def_disp_win_right_offset"] = vui.def_disp_win_right_offset;
    (*m)["def_disp_win_top_offset"] = vui.def_disp_win_top_offset;
    (*m)["def_disp_win_bottom_offset"] = vui.def_disp_win_bottom_offset;
    (*m)["vui_timing_info_present_flag"] = vui.vui_timing_info_present_flag;
    (*m)["vui_num_units_in_tick"] = vui.vui_num_units_in_tick;
    (*m)["vui_time_scale"] = vui.vui_time_scale;
    (*m)["vui_poc_proportional_to_timing_flag"] = vui.vui_poc_proportional_to_timing_flag;
    (*m)["vui_num_ticks_poc_diff_one_minus1"] = vui.vui_num_ticks_poc_diff_one_minus1;
    (*m)["vui_hrd_parameters_present_flag"] = vui.vui_hrd_parameters_present_flag;
    // Without this test the map would gain HRD entries for a VUI that has no HRD structure,
    // including a full set of CPB slots for each sub-layer.
    if (vui.vui_hrd_parameters_present_flag) {
        // H.265 calls hrd_parameters from the VUI with the common information always present,
        // hence the constant true. An SPS has a single HRD structure, so its keys need no prefix
        // to stay distinct.
        PutHrd(m, "", vui.hrd_parameters, true, sps_max_sub_layers_minus1);
    }
    (*m)["bitstream_restriction_flag"] = vui.bitstream_restriction_flag;
    (*m)["tiles_fixed_structure_flag"] = vui.tiles_fixed_structure_flag;
    (*m)["motion_vectors_over_pic_boundaries_flag"] = vui.motion_vectors_over_pic_boundaries_flag;
    (*m)["restricted_ref_pic_lists_flag"] = vui.restricted_ref_pic_lists_flag;
    (*m)["min_spatial_segmentation_idc"] = vui.min_spatial_segmentation_idc;
    (*m)["max_bytes_per_pic_denom"] = vui.max_bytes_per_pic_denom;
    (*m)["max_bits_per_min_cu_denom"] = vui.max_bits_per_min_cu_denom;
    (*m)["log2_max_mv_length_horizontal"] = vui.log2_max_mv_length_horizontal;
    (*m)["log2_max_mv_length_vertical"] = vui.log2_max_mv_length_vertical;
}

}  // namespace

// Entries follow the order of the VPS syntax. The loops take their limits from counts in the
// record itself, so those counts must agree with the sizes of the arrays they index.
NamedValues VpsNamedValues(const H265VpsRecord& vps) {
    NamedValues m;
    m["vps_video_parameter_set_id"] = vps.vps_video_parameter_set_id;
    m["vps_max_layers_minus1"] = vps.vps_max_layers_minus1;
    m["vps_max_sub_layers_minus1"] = vps.vps_max_sub_layers_minus1;
    m["vps_temporal_id_nesting_flag"] = vps.vps_temporal_id_nesting_flag;
    PutPtl(&m, vps.profile_tier_level, vps.vps_max_sub_layers_minus1);
    m["vps_sub_layer_ordering_info_present_flag"] = vps.vps_sub_layer_ordering_info_present_flag;
    // Covers all sub-layers even when vps_sub_layer_ordering_info_present_flag is 0. In that case
    // H.265 codes the values for the highest sub-layer alone, so the lower entries show what the
    // record holds and not what was read from the bitstream.
    for (unsigned i = 0; i <= vps.vps_max_sub_layers_minus1; ++i) {
        m[Sub("vps_max_dec_pic_buffering_minus1", i)] = vps.vps_max_dec_pic_buffering_minus1[i];
        m[Sub("vps_max_num_reorder_pics", i)] = vps.vps_max_num_reorder_pics[i];
        m[Sub("vps_max_latency_increase_plus1", i)] = vps.vps_max_latency_increase_plus1[i];
    }
    m["vps_max_layer_id"] = vps.vps_max_layer_id;
    m["vps_num_layer_sets_minus1"] = vps.vps_num_layer_sets_minus1;
    // Starts at 1 because layer set 0 is implied by H.265 and has no flags in the bitstream. With
    // vps_num_layer_sets_minus1 = 1 and vps_max_layer_id = 2, the entries are [1][0], [1][1] and
    // [1][2]; with no further layer sets there are none.
    for (unsigned i = 1; i <= vps.vps_num_layer_sets_minus1; ++i) {
        for (unsigned j = 0; j <= vps.vps_max_layer_id; ++j) {
            m[Sub("layer_id_included_flag", i, j)] = vps.layer_id_included_flag[i][j];
        }
    }
    m["vps_timing_info_present_flag"] = vps.vps_timing_info_present_flag;
    // Without timing information the record holds 1 and 30, which the dump does not print.
    if (vps.vps_timing_info_present_flag) {
        m["vps_num_units_in_tick"] = vps.vps_num_units_in_tick;
        m["vps_time_scale"] = vps.vps_time_scale;
        m["vps_poc_proportional_to_timing_flag"] = vps.vps_poc_proportional_to_timing_flag;
        m["vps_num_ticks_poc_diff_one_minus1"] = vps.vps_num_ticks_poc_diff_one_minus1;
        m["vps_num_hrd_parameters"] = vps.vps_num_hrd_parameters;
    }
    // This loop stands outside the timing test and relies on the count alone. A record without HRD
    // structures needs a count of 0 for no hrd entries to appear.
    for (unsigned i = 0; i < vps.vps_num_hrd_parameters; ++i) {
        const H265VpsHrdEntry& entry = vps.hrd_entries[i];
        m[Sub("hrd_layer_set_idx", i)] = entry.hrd_layer_set_idx;
        // The first structure has no cprms_present_flag in the syntax; H.265 infers 1 for it. The
        // key therefore begins at index 1.
        if (i > 0)
            m[Sub("cprms_present_flag", i)] = entry.cprms_present_flag;
        // The prefix for entry 1 is "hrd[1].", giving keys such as "hrd[1].cpb_cnt_minus1[0]". The
        // flag is taken from the record for entry 0 as well, so the record must hold the inferred
        // 1 there for its common elements to be entered.
        PutHrd(&m, Sub("hrd", i) + ".", entry.hrd_parameters, entry.cprms_present_flag != 0,
               vps.vps_max_sub_layers_minus1);
    }
    m["vps_extension_flag"] = vps.vps_extension_flag;
    return m;
}

// Conditional fields such as the window offsets and PCM sizes are entered even if their enabling
// flag is 0. Scaling lists and short-term reference picture sets are represented by their flags
// and count, not by their contents.
NamedValues SpsNamedValues(const H265SpsRecord& sps) {
    NamedValues m;
    m["sps_video_parameter_set_id"] = sps.sps_video_parameter_set_id;
    m["sps_max_sub_layers_minus1"] = sps.sps_max_sub_layers_minus1;
    m["sps_temporal_id_nesting_flag"] = sps.sps_temporal_id_nesting_flag;
    PutPtl(&m, sps.profile_tier_level, sps.sps_max_sub_layers_minus1);
    m["sps_seq_parameter_set_id"] = sps.sps_seq_parameter_set_id;
    m["chroma_format_idc"] = sps.chroma_format_idc;
    m["separate_colour_plane_flag"] = sps.separate_colour_plane_flag;
    m["pic_width_in_luma_samples"] = sps.pic_width_in_luma_samples;
    m["pic_height_in_luma_samples"] = sps.pic_height_in_luma_samples;
    m["conformance_window_flag"] = sps.conformance_window_flag;
    m["conf_win_left_offset"] = sps.conf_win_left_offset;
    m["conf_win_right_offset"] = sps.conf_win_right_offset;
    m["conf_win_top_offset"] = sps.conf_win_top_offset;
    m["conf_win_bottom_offset"] = sps.conf_win_bottom_offset;
    m["bit_depth_luma_minus8"] = sps.bit_depth_luma_minus8;
    m["bit_depth_chroma_minus8"] = sps.bit_depth_chroma_minus8;
    m["log2_max_pic_order_cnt_lsb_minus4"] = sps.log2_max_pic_order_cnt_lsb_minus4;
    m["sps_sub_layer_ordering_info_present_flag"] = sps.sps_sub_layer_ordering_info_present_flag;
    // Inclusive, as in the VPS: sps_max_sub_layers_minus1 = 0 still produces the [0] entries.
    for (unsigned i = 0; i <= sps.sps_max_sub_layers_minus1; ++i) {
        m[Sub("sps_max_dec_pic_buffering_minus1", i)] = sps.sps_max_dec_pic_buffering_minus1[i];
        m[Sub("sps_max_num_reorder_pics", i)] = sps.sps_max_num_reorder_pics[i];
        m[Sub("sps_max_latency_increase_plus1", i)] = sps.sps_max_latency_increase_plus1[i];
    }
    m["log2_min_luma_coding_block_size_minus3"] = sps.log2_min_luma_coding_block_size_minus3;
    m["log2_diff_max_min_luma_coding_block_size"] = sps.log2_diff_max_min_luma_coding_block_size;
    m["log2_min_luma_transform_block_size_minus2"] = sps.log2_min_luma_transform_block_size_minus2;
    m["log2_diff_max_min_luma_transform_block_size"] =
        sps.log2_diff_max_min_luma_transform_block_size;
    m["max_transform_hierarchy_depth_inter"] = sps.max_transform_hierarchy_depth_inter;
    m["max_transform_hierarchy_depth_intra"] = sps.max_transform_hierarchy_depth_intra;
    m["scaling_list_enabled_flag"] = sps.scaling_list_enabled_flag;
    m["sps_scaling_list_data_present_flag"] = sps.sps_scaling_list_data_present_flag;
    m["amp_enabled_flag"] = sps.amp_enabled_flag;
    m["sample_adaptive_offset_enabled_flag"] = sps.sample_adaptive_offset_enabled_flag;
    m["pcm_enabled_flag"] = sps.pcm_enabled_flag;
    m["pcm_sample_bit_depth_luma_minus1"] = sps.pcm_sample_bit_depth_luma_minus1;
    m["pcm_sample_bit_depth_chroma_minus1"] = sps.pcm_sample_bit_depth_chroma_minus1;
    m["log2_min_pcm_luma_coding_block_size_minus3"] =
        sps.log2_min_pcm_luma_coding_block_size_minus3;
    m["log2_diff_max_min_pcm_luma_coding_block_size"] =
        sps.log2_diff_max_min_pcm_luma_coding_block_size;
    m["pcm_loop_filter_disabled_flag"] = sps.pcm_loop_filter_disabled_flag;
    m["num_short_term_ref_pic_sets"] = sps.num_short_term_ref_pic_sets;
    m["long_term_ref_pics_present_flag"] = sps.long_term_ref_pics_present_flag;
    m["num_long_term_ref_pics_sps"] = sps.num_long_term_ref_pics_sps;
    // This count is not a minus1 value, so the limit is exclusive and 0 gives no entries.
    for (unsigned i = 0; i < sps.num_long_term_ref_pics_sps; ++i) {
        m[Sub("lt_ref_pic_poc_lsb_sps", i)] = sps.lt_ref_pic_poc_lsb_sps[i];
        // The flags are packed with entry i in bit i, starting from the least significant bit, the
        // reverse of the profile compatibility flags. A mask of 5 gives 1, 0, 1 for entries 0 to
        // 2.
        m[Sub("used_by_curr_pic_lt_sps_flag", i)] = (sps.used_by_curr_pic_lt_sps_flag >> i) & 1;
    }
    m["sps_temporal_mvp_enabled_flag"] = sps.sps_temporal_mvp_enabled_flag;
    m["strong_intra_smoothing_enabled_flag"] = sps.strong_intra_smoothing_enabled_flag;
    m["vui_parameters_present_flag"] = sps.vui_parameters_present_flag;
    // Called without regard to vui_parameters_present_flag, so the VUI keys exist for each SPS. A
    // reader of the map has to check that flag to know whether the values were coded.
    PutVui(&m, sps.vui, sps.sps_max_sub_layers_minus1);
    m["sps_extension_present_flag"] = sps.sps_extension_present_flag;
    return m;
}

NamedValues PpsNamedValues(const H265PpsRecord& pps) {
    NamedValues m;
    m["pps_pic_parameter_set_id"] = pps.pps_pic_parameter_set_id;
    m["pps_seq_parameter_set_id"] = pps.pps_seq_parameter_set_id;
    m["dependent_slice_segments_enabled_flag"] = pps.dependent_slice_segments_enabled_flag;
    m["output_flag_present_flag"] = pps.output_flag_present_flag;
    m["num_extra_slice_header_bits"] = pps.num_extra_slice_header_bits;
    m["sign_data_hiding_enabled_flag"] = pps.sign_data_hiding_enabled_flag;
    m["cabac_init_present_flag"] = pps.cabac_init_present_flag;
    m["num_ref_idx_l0_default_active_minus1"] = pps.num_ref_idx_l0_default_active_minus1;
    m["num_ref_idx_l1_default_active_minus1"] = pps.num_ref_idx_l1_default_active_minus1;
    // This element is signed in H.265, as are the chroma QP offsets and the deblocking offsets
    // below. The value type of the map has to preserve negative numbers.
    m["init_qp_minus26"] = pps.init_qp_minus26;
    m["constrained_intra_pred_flag"] = pps.constrained_intra_pred_flag;
    m["transform_skip_enabled_flag"] = pps.transform_skip_enabled_flag;
    m["cu_qp_delta_enabled_flag"] = pps.cu_qp_delta_enabled_flag;
    m["diff_cu_qp_delta_depth"] = pps.diff_cu_qp_delta_depth;
    m["pps_cb_qp_offset"] = pps.pps_cb_qp_offset;
    m["pps_cr_qp_offset"] = pps.pps_cr_qp_offset;
    m["pps_slice_chroma_qp_offsets_present_flag"] = pps.pps_slice_chroma_qp_offsets_present_flag;
    m["weighted_pred_flag"] = pps.weighted_pred_flag;
    m["weighted_bipred_flag"] = pps.weighted_bipred_flag;
    m["transquant_bypass_enabled_flag"] = pps.transquant_bypass_enabled_flag;
    m["tiles_enabled_flag"] = pps.tiles_enabled_flag;
    m["entropy_coding_sync_enabled_flag"] = pps.entropy_coding_sync_enabled_flag;
    m["num_tile_columns_minus1"] = pps.num_tile_columns_minus1;
    m["num_tile_rows_minus1"] = pps.num_tile_rows_minus1;
    m["uniform_spacing_flag"] = pps.uniform_spacing_flag;
    // The widths are optional, and a null pointer skips them. The last column is never signalled
    // because it takes the rest of the picture width, hence the exclusive limit:
    // num_tile_columns_minus1 = 2 means three columns and entries [0] and [1].
    if (pps.column_width_minus1) {
        for (unsigned i = 0; i < pps.num_tile_columns_minus1; ++i) {
            m[Sub("column_width_minus1", i)] = pps.column_width_minus1[i];
        }
    }
    // Tested separately from the widths, since each array is reached through its own pointer. The
    // last row is likewise left to the remaining picture height.
    if (pps.row_height_minus1) {
        for (unsigned i = 0; i < pps.num_tile_rows_minus1; ++i) {
            m[Sub("row_height_minus1", i)] = pps.row_height_minus1[i];
        }
    }
    m["loop_filter_across_tiles_enabled_flag"] = pps.loop_filter_across_tiles_enabled_flag;
    m["pps_loop_filter_across_slices_enabled_flag"] =
        pps.pps_loop_filter_across_slices_enabled_flag;
    m["deblocking_filter_control_present_flag"] = pps.deblocking_filter_control_present_flag;
    m["deblocking_filter_override_enabled_flag"] = pps.deblocking_filter_override_enabled_flag;
    m["pps_deblocking_filter_disabled_flag"] = pps.pps_deblocking_filter_disabled_flag;
    m["pps_beta_offset_div2"] = pps.pps_beta_offset_div2;
    m["pps_tc_offset_div2"] = pps.pps_tc_offset_div2;
    m["pps_scaling_list_data_present_flag"] = pps.pps_scaling_list_data_present_flag;
    m["lists_modification_present_flag"] = pps.lists_modification_present_flag;
    m["log2_parallel_merge_level_minus2"] = pps.log2_parallel_merge_level_minus2;
    m["slice_segment_header_extension_present_flag"] =
        pps.slice_segment_header_extension_present_flag;
    return m;
}

// Covers the leading part of the slice header, up to short_term_ref_pic_set_sps_flag. Entries are
// unconditional: no_output_of_prior_pics_flag appears even for pictures whose NAL unit type does
// not carry it, and slice_segment_address appears for a first segment, where it is not coded.
NamedValues SliceHeaderNamedValues(const H265SliceHeaderInfo& slice) {
    NamedValues m;
    m["first_slice_segment_in_pic_flag"] = slice.first_slice_segment_in_pic_flag;
    m["no_output_of_prior_pics_flag"] = slice.no_output_of_prior_pics_flag;
    m["slice_pic_parameter_set_id"] = slice.slice_pic_parameter_set_id;
    m["dependent_slice_segment_flag"] = slice.dependent_slice_segment_flag;
    m["slice_segment_address"] = slice.slice_segment_address;
    m["slice_type"] = slice.slice_type;
    m["pic_output_flag"] = slice.pic_output_flag;
    m["colour_plane_id"] = slice.colour_plane_id;
    m["slice_pic_order_cnt_lsb"] = slice.slice_pic_order_cnt_lsb;
    m["short_term_ref_pic_set_sps_flag"] = slice.short_term_ref_pic_set_sps_flag;
    return m;
}

// Tells which syntax elements have no entry in the maps, so that their absence can be told from a
// mismatch. The match is on the bare name: "sub_layer_inbld_flag" is found but
// "sub_layer_inbld_flag[0]" is not, so an index must be removed before the call.
bool IsElementNotHeld(const std::string& name) {
    // Built once, on the first call, and reused afterwards. None of these names is entered by the
    // builders above; when a builder starts to enter one, it has to leave this set.
    static const std::set<std::string> kNotHeld = {
        "forbidden_zero_bit",
        "nal_unit_type",
        "nuh_layer_id",
        "nuh_temporal_id_plus1",
        "vps_base_layer_internal_flag",
        "vps_base_layer_available_flag",
        "vps_reserved_0xffff_16bits",
        "reserved_zero_2bits",
        // The 43 + 1 bits after the four source and constraint flags (H.265 7.3.3).
        "general_max_12bit_constraint_flag",
        "general_max_10bit_constraint_flag",
        "general_max_8bit_constraint_flag",
        "general_max_422chroma_constraint_flag",
        "general_max_420chroma_constraint_flag",
        "general_max_monochrome_constraint_flag",
        "general_intra_constraint_flag",
        "general_one_picture_only_constraint_flag",
        "general_lower_bit_rate_constraint_flag",
        "general_max_14bit_constraint_flag",
        "general_reserved_zero_7bits",
        "general_reserved_zero_33bits",
        "general_reserved_zero_34bits",
        "general_reserved_zero_35bits",
        "general_reserved_zero_43bits",
        "general_inbld_flag",
        "general_reserved_zero_bit",
        "sub_layer_max_12bit_constraint_flag",
        "sub_layer_max_10bit_constraint_flag",
        "sub_layer_max_8bit_constraint_flag",
        "sub_layer_max_422chroma_constraint_flag",
        "sub_layer_max_420chroma_constraint_flag",
        "sub_layer_max_monochrome_constraint_flag",
        "sub_layer_intra_constraint_flag",
        "sub_layer_one_picture_only_constraint_flag",
        "sub_layer_lower_bit_rate_constraint_flag",
        "sub_layer_max_14bit_constraint_flag",
        "sub_layer_reserved_zero_7bits",
        "sub_layer_reserved_zero_33bits",
        "sub_layer_reserved_zero_34bits",
        "sub_layer_reserved_zero_35bits",
        "sub_layer_reserved_zero_43bits",
        "sub_layer_inbld_flag",
        "sub_layer_reserved_zero_bit",
    };
    return kNotHeld.count(name) != 0;
}

// Matches the elements indexed by both sub-layer and CPB, the ones entered by the inner loop of
// PutHrd. A name added to that loop belongs here too.
bool IsSubLayerHrdElement(const std::string& name) {
    static const std::set<std::string> kNames = {
        "bit_rate_value_minus1",
        "cpb_size_value_minus1",
        "cpb_size_du_value_minus1",
        "bit_rate_du_value_minus1",
        "cbr_flag",
    };
    return kNames.count(name) != 0;
}

// Accepts any element that PutHrd enters, given without prefix or index. "cpb_cnt_minus1" is found
// in the set below and "cbr_flag" through IsSubLayerHrdElement, while "hrd[0].cbr_flag" matches
// neither. The VPS elements hrd_layer_set_idx and cprms_present_flag give false, as they lie
// outside the HRD structure and their keys carry no prefix.
bool IsHrdElement(const std::string& name) {
    static const std::set<std::string> kNames = {
        "nal_hrd_parameters_present_flag",
        "vcl_hrd_parameters_present_flag",
        "sub_pic_hrd_params_present_flag",
        "tick_divisor_minus2",
        "du_cpb_removal_delay_increment_length_minus1",
        "sub_pic_cpb_params_in_pic_timing_sei_flag",
        "dpb_output_delay_du_length_minus1",
        "bit_rate_scale",
        "cpb_size_scale",
        "cpb_size_du_scale",
        "initial_cpb_removal_delay_length_minus1",
        "au_cpb_removal_delay_length_minus1",
        "dpb_output_delay_length_minus1",
        "fixed_pic_rate_general_flag",
        "fixed_pic_rate_within_cvs_flag",
        "elemental_duration_in_tc_minus1",
        "low_delay_hrd_flag",
        "cpb_cnt_minus1",
    };
    return kNames.count(name) != 0 || IsSubLayerHrdElement(name);
}

}  // namespace hevc_test
