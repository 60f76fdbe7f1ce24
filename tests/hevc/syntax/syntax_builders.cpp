/*
 * Serializes H.265 parameter sets element by element, in syntax order, from a spec whose fields
 * and callbacks supply what a test varies. Each builder owns one BitWriter and hands it to the
 * callbacks, which write straight into the stream at their place. A callback must therefore emit
 * exactly the elements due there, since one too many or too few shifts everything written after
 * it.
 */
#include "hevc/syntax/syntax_builders.h"

#include "common/h265_ptl_writer.h"

namespace hevc_test {

void WritePtl(BitWriter& w, unsigned maxNumSubLayersMinus1) {
    vt_test::PtlSpec general;  // Main, progressive and frame-only
    general.general_level_idc = 120;
    vt_test::WriteGeneralPtl(w, general);
    // Both present flags are 0, so no sub-layer profile or level data has to follow the padding.
    for (unsigned i = 0; i < maxNumSubLayersMinus1; ++i)
        w.Bits("00");
    // The syntax fills the flag pairs up to eight as soon as there is one: a count of 2 gives two
    // pairs of flags and six reserved pairs, 16 bits in all. A count of 0 writes neither.
    if (maxNumSubLayersMinus1 > 0) {
        for (unsigned i = maxNumSubLayersMinus1; i < 8; ++i)
            w.U(2, 0);
    }
}

std::vector<uint8_t> MakeSps(const SpsSpec& s) {
    BitWriter w;
    w.U(4, 0);  // sps_video_parameter_set_id
    w.U(3, s.sps_max_sub_layers_minus1);
    w.Flag(true);  // sps_temporal_id_nesting_flag
    WritePtl(w, s.sps_max_sub_layers_minus1);
    w.Ue(0);  // sps_seq_parameter_set_id
    w.Ue(s.chroma_format_idc);
    // Only 4:4:4 carries separate_colour_plane_flag; writing it for another format would put the
    // picture width one bit late.
    if (s.chroma_format_idc == 3)
        w.Flag(false);
    w.Ue(s.pic_width_in_luma_samples);
    w.Ue(s.pic_height_in_luma_samples);
    w.Flag(s.conformance_window_flag);
    if (s.conformance_window_flag) {
        for (uint64_t offset : s.conf_win_offsets)
            w.Ue(offset);
    }
    w.Ue(0);  // bit_depth_luma_minus8
    w.Ue(0);  // bit_depth_chroma_minus8
    w.Ue(s.log2_max_pic_order_cnt_lsb_minus4);
    w.Flag(s.sps_sub_layer_ordering_info_present_flag);
    // Without the flag only the highest sub-layer is coded: sps_max_sub_layers_minus1 = 2 gives
    // just 6, 4, 3. With it the triples are 4, 2, 1, then 5, 3, 2, then 6, 4, 3, different for
    // each sub-layer, so an entry stored under a wrong index can be told apart.
    for (unsigned i = s.sps_sub_layer_ordering_info_present_flag ? 0 : s.sps_max_sub_layers_minus1;
         i <= s.sps_max_sub_layers_minus1; ++i) {
        w.Ue(4 + i);  // sps_max_dec_pic_buffering_minus1
        w.Ue(2 + i);  // sps_max_num_reorder_pics
        w.Ue(1 + i);  // sps_max_latency_increase_plus1
    }
    w.Ue(s.log2_min_luma_coding_block_size_minus3);
    w.Ue(s.log2_diff_max_min_luma_coding_block_size);
    // Transform blocks run from 4 x 4 to 4 << 3 = 32, whatever coding block sizes the spec asks
    // for.
    w.Ue(0);        // log2_min_luma_transform_block_size_minus2
    w.Ue(3);        // log2_diff_max_min_luma_transform_block_size
    w.Ue(1);        // max_transform_hierarchy_depth_inter
    w.Ue(1);        // max_transform_hierarchy_depth_intra
    w.Flag(false);  // scaling_list_enabled_flag
    w.Flag(false);  // amp_enabled_flag
    w.Flag(true);   // sample_adaptive_offset_enabled_flag
    w.Flag(false);  // pcm_enabled_flag
    s.shortTermRefPicSets(w);
    s.longTermRefPics(w);
    w.Flag(true);  // sps_temporal_mvp_enabled_flag
    w.Flag(true);  // strong_intra_smoothing_enabled_flag
    s.vui(w);
    w.Flag(s.sps_extension_present_flag);
    return w.Payload();
}

std::vector<uint8_t> MakeVps(const VpsSpec& s) {
    BitWriter w;
    w.U(4, 0);     // vps_video_parameter_set_id
    w.Bits("11");  // vps_base_layer_internal_flag, vps_base_layer_available_flag
    w.U(6, 0);     // vps_max_layers_minus1
    w.U(3, s.vps_max_sub_layers_minus1);
    w.Flag(true);  // vps_temporal_id_nesting_flag
    w.U(16, 0xFFFF);
    WritePtl(w, s.vps_max_sub_layers_minus1);
    w.Flag(true);  // vps_sub_layer_ordering_info_present_flag
    for (unsigned i = 0; i <= s.vps_max_sub_layers_minus1; ++i) {
        w.Ue(4);
        w.Ue(2);
        w.Ue(0);
    }
    w.U(6, s.vps_max_layer_id);
    w.Ue(s.vps_num_layer_sets_minus1);
    // Layer set 0 is implied and has no flags, hence the start at 1: vps_num_layer_sets_minus1 = 2
    // with vps_max_layer_id = 1 writes 2 x 2 = 4 flags.
    for (uint64_t i = 1; i <= s.vps_num_layer_sets_minus1; ++i) {
        for (uint64_t j = 0; j <= s.vps_max_layer_id; ++j)
            w.Flag(true);
    }
    w.Flag(s.vps_timing_info_present_flag);
    if (s.vps_timing_info_present_flag) {
        w.U(32, s.vps_num_units_in_tick);
        w.U(32, s.vps_time_scale);
        // At 0 no vps_num_ticks_poc_diff_one_minus1 is coded, so the HRD count comes next.
        w.Flag(false);  // vps_poc_proportional_to_timing_flag
        s.hrdParameters(w);
    }
    w.Flag(s.vps_extension_flag);
    return w.Payload();
}

std::vector<uint8_t> MakePps(const PpsSpec& s) {
    BitWriter w;
    w.Ue(0);  // pps_pic_parameter_set_id
    w.Ue(0);  // pps_seq_parameter_set_id
    w.Flag(s.dependent_slice_segments_enabled_flag);
    w.Flag(s.output_flag_present_flag);
    w.U(3, s.num_extra_slice_header_bits);
    w.Flag(true);   // sign_data_hiding_enabled_flag
    w.Flag(false);  // cabac_init_present_flag
    w.Ue(0);        // num_ref_idx_l0_default_active_minus1
    w.Ue(0);        // num_ref_idx_l1_default_active_minus1
    w.Se(-3);       // init_qp_minus26
    w.Flag(false);  // constrained_intra_pred_flag
    w.Flag(false);  // transform_skip_enabled_flag
    w.Flag(true);   // cu_qp_delta_enabled_flag
    w.Ue(1);        // diff_cu_qp_delta_depth
    w.Se(2);        // pps_cb_qp_offset
    w.Se(-2);       // pps_cr_qp_offset
    w.Flag(false);  // pps_slice_chroma_qp_offsets_present_flag
    w.Flag(false);  // weighted_pred_flag
    w.Flag(false);  // weighted_bipred_flag
    w.Flag(false);  // transquant_bypass_enabled_flag
    s.tiles(w);
    w.Flag(true);   // pps_loop_filter_across_slices_enabled_flag
    w.Flag(true);   // deblocking_filter_control_present_flag
    w.Flag(false);  // deblocking_filter_override_enabled_flag
    // At 0 the two offsets must follow. They are coded halved: -1 and 2 stand for -2 and 4.
    w.Flag(false);  // pps_deblocking_filter_disabled_flag
    w.Se(-1);       // pps_beta_offset_div2
    w.Se(2);        // pps_tc_offset_div2
    w.Flag(false);  // pps_scaling_list_data_present_flag
    w.Flag(false);  // lists_modification_present_flag
    w.Ue(0);        // log2_parallel_merge_level_minus2
    w.Flag(s.slice_segment_header_extension_present_flag);
    return w.Payload();
}

}  // namespace hevc_test
