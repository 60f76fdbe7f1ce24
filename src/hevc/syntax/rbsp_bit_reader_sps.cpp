// CRbspBitReader::ParseSps: seq_parameter_set_rbsp, H.265 7.3.2.2.1.
#include "hevc/syntax/h265_sps.h"
#include "hevc/syntax/rbsp_bit_reader.h"

namespace {

// H.265 7.4.3.2.1 and 7.4.7.1: Ceil(Log2(PicSizeInCtbsY)), the length of
// slice_segment_address, in 64-bit arithmetic. False for a zero picture dimension, a CTB
// size outside 16 to 64, or a count above 32 bits.
bool DeriveSliceAddressBits(uint64_t log2_min_luma_coding_block_size_minus3,
                            uint64_t log2_diff_max_min_luma_coding_block_size,
                            uint64_t pic_width_in_luma_samples, uint64_t pic_height_in_luma_samples,
                            uint32_t* bits) {
    // Each term is bounded before they are added, since a huge 64-bit value could wrap the sum
    // below back into the accepted range.
    if (log2_min_luma_coding_block_size_minus3 > kH265MaxCtbLog2SizeY ||
        log2_diff_max_min_luma_coding_block_size > kH265MaxCtbLog2SizeY) {
        return false;
    }
    // The coded minimum is offset by 3, so values 0 and 3 give 0 + 3 + 3 = 6, a CTB of 64 samples.
    const uint64_t CtbLog2SizeY =
        log2_min_luma_coding_block_size_minus3 + 3 + log2_diff_max_min_luma_coding_block_size;
    if (CtbLog2SizeY < kH265MinCtbLog2SizeY || CtbLog2SizeY > kH265MaxCtbLog2SizeY)
        return false;
    if (pic_width_in_luma_samples == 0 || pic_height_in_luma_samples == 0)
        return false;
    const uint64_t CtbSizeY = uint64_t(1) << CtbLog2SizeY;
    // Rounds up, because a partly covered CTB at the right or bottom edge still counts. 1920x1080
    // with 64-sample CTBs gives 30 by 17, or 510.
    const uint64_t PicWidthInCtbsY = (pic_width_in_luma_samples + CtbSizeY - 1) / CtbSizeY;
    const uint64_t PicHeightInCtbsY = (pic_height_in_luma_samples + CtbSizeY - 1) / CtbSizeY;
    const uint64_t PicSizeInCtbsY = PicWidthInCtbsY * PicHeightInCtbsY;  // below 2^56
    uint32_t count = 0;
    // Finds the smallest count with 2^count at or above the CTB total: 510 needs 9 bits, and a
    // single CTB needs 0. The limit of 64 keeps the shift defined.
    while (count < 64 && (uint64_t(1) << count) < PicSizeInCtbsY)
        count++;
    if (count > kH265MaxSliceAddressBits)
        return false;
    *bits = count;
    return true;
}

}  // namespace

// Clears the record, then reads the fields strictly in bitstream order, because earlier values
// decide whether later ones exist and how long they are. Counts that index fixed tables are
// checked before use and refused with kH265ParseRefused; a failure from a nested parser is passed
// on unchanged. A failed call leaves the record partly filled, so callers must use it only on
// success.
HRESULT CRbspBitReader::ParseSps(H265SpsRecord* sps) {
    ClearSpsRecord(sps);

    sps->sps_video_parameter_set_id = static_cast<uint8_t>(ReadBits(4));
    const uint32_t sps_max_sub_layers_minus1 = ReadBits(3);
    // Checked here because the value is the last index written into the three ordering arrays
    // below and is also handed to the nested parsers.
    if (sps_max_sub_layers_minus1 >= kH265MaxSpsSubLayers)
        return kH265ParseRefused;
    sps->sps_max_sub_layers_minus1 = static_cast<uint8_t>(sps_max_sub_layers_minus1);
    sps->sps_temporal_id_nesting_flag = ReadBit();
    HRESULT hr = ParseProfileTierLevel(&sps->profile_tier_level, sps_max_sub_layers_minus1);
    if (hr < 0)
        return hr;
    sps->sps_seq_parameter_set_id = static_cast<uint8_t>(ReadUe());
    sps->chroma_format_idc = static_cast<uint8_t>(ReadUe());
    // Only 4:4:4 can code its colour planes separately. ParseSliceHeaderStart later uses the flag
    // to decide whether colour_plane_id is present.
    if (sps->chroma_format_idc == 3) {
        sps->separate_colour_plane_flag = ReadBit();
    }
    sps->pic_width_in_luma_samples = static_cast<uint32_t>(ReadUe());
    sps->pic_height_in_luma_samples = static_cast<uint32_t>(ReadUe());
    sps->conformance_window_flag = ReadBit();
    if (sps->conformance_window_flag) {
        sps->conf_win_left_offset = static_cast<uint32_t>(ReadUe());
        sps->conf_win_right_offset = static_cast<uint32_t>(ReadUe());
        sps->conf_win_top_offset = static_cast<uint32_t>(ReadUe());
        sps->conf_win_bottom_offset = static_cast<uint32_t>(ReadUe());
    }
    sps->bit_depth_luma_minus8 = static_cast<uint8_t>(ReadUe());
    sps->bit_depth_chroma_minus8 = static_cast<uint8_t>(ReadUe());
    sps->log2_max_pic_order_cnt_lsb_minus4 = static_cast<uint8_t>(ReadUe());
    sps->sps_sub_layer_ordering_info_present_flag = ReadBit();
    // Without the flag, a single set is coded, for the highest sub-layer. With
    // sps_max_sub_layers_minus1 at 2, only index 2 is filled, and entries 0 and 1 stay as
    // ClearSpsRecord left them.
    for (unsigned i = sps->sps_sub_layer_ordering_info_present_flag ? 0 : sps_max_sub_layers_minus1;
         i <= sps_max_sub_layers_minus1; i++) {
        sps->sps_max_dec_pic_buffering_minus1[i] = static_cast<uint32_t>(ReadUe());
        sps->sps_max_num_reorder_pics[i] = static_cast<uint32_t>(ReadUe());
        sps->sps_max_latency_increase_plus1[i] = static_cast<uint32_t>(ReadUe());
    }
    // The full 64-bit value is kept beside the 8-bit field for DeriveSliceAddressBits: a coded 256
    // would be stored as 0 and pass its range check.
    const uint64_t log2_min_luma_coding_block_size_minus3 = static_cast<uint64_t>(ReadUe());
    sps->log2_min_luma_coding_block_size_minus3 =
        static_cast<uint8_t>(log2_min_luma_coding_block_size_minus3);
    const uint64_t log2_diff_max_min_luma_coding_block_size = static_cast<uint64_t>(ReadUe());
    sps->log2_diff_max_min_luma_coding_block_size =
        static_cast<uint8_t>(log2_diff_max_min_luma_coding_block_size);
    sps->log2_min_luma_transform_block_size_minus2 = static_cast<uint8_t>(ReadUe());
    sps->log2_diff_max_min_luma_transform_block_size = static_cast<uint8_t>(ReadUe());
    sps->max_transform_hierarchy_depth_inter = static_cast<uint8_t>(ReadUe());
    sps->max_transform_hierarchy_depth_intra = static_cast<uint8_t>(ReadUe());
    sps->scaling_list_enabled_flag = ReadBit();
    if (sps->scaling_list_enabled_flag) {
        // Scaling enabled without list data selects the default lists of the standard, which are
        // not written into the record here.
        sps->sps_scaling_list_data_present_flag = ReadBit();
        if (sps->sps_scaling_list_data_present_flag) {
            ParseScalingListData(&sps->scaling_list_data);
        }
    }
    sps->amp_enabled_flag = ReadBit();
    sps->sample_adaptive_offset_enabled_flag = ReadBit();
    sps->pcm_enabled_flag = ReadBit();
    if (sps->pcm_enabled_flag) {
        sps->pcm_sample_bit_depth_luma_minus1 = static_cast<uint8_t>(ReadBits(4));
        sps->pcm_sample_bit_depth_chroma_minus1 = static_cast<uint8_t>(ReadBits(4));
        sps->log2_min_pcm_luma_coding_block_size_minus3 = static_cast<uint8_t>(ReadUe());
        sps->log2_diff_max_min_pcm_luma_coding_block_size = static_cast<uint8_t>(ReadUe());
        sps->pcm_loop_filter_disabled_flag = ReadBit();
    }
    const uint64_t num_short_term_ref_pic_sets = static_cast<uint64_t>(ReadUe());
    // Compared at full width, before the count is narrowed to 8 bits and before any set is written
    // to the table.
    if (num_short_term_ref_pic_sets > kH265ShortTermRpsCapacity)
        return kH265ParseRefused;
    sps->num_short_term_ref_pic_sets = static_cast<uint8_t>(num_short_term_ref_pic_sets);
    for (unsigned i = 0; i < num_short_term_ref_pic_sets; i++) {
        // The whole array is passed along with the index because a set can be coded as a
        // difference from an earlier one. The sets must therefore be parsed in ascending order.
        hr = ParseShortTermRps(sps->short_term_ref_pic_sets, i, sps);
        if (hr < 0)
            return hr;
    }
    sps->long_term_ref_pics_present_flag = ReadBit();
    if (sps->long_term_ref_pics_present_flag) {
        const uint64_t num_long_term_ref_pics_sps = static_cast<uint64_t>(ReadUe());
        // The limit protects both the table of order counts and the one-bit-per-entry mask built
        // in the loop.
        if (num_long_term_ref_pics_sps > kH265MaxLongTermRefPicsSps)
            return kH265ParseRefused;
        sps->num_long_term_ref_pics_sps = static_cast<uint8_t>(num_long_term_ref_pics_sps);
        for (unsigned i = 0; i < num_long_term_ref_pics_sps; i++) {
            // u(v) of log2_max_pic_order_cnt_lsb_minus4 + 4 bits: up to 259.
            sps->lt_ref_pic_poc_lsb_sps[i] = ReadBits(sps->log2_max_pic_order_cnt_lsb_minus4 + 4u);
            // Bit i of the mask belongs to entry i, so flags 1, 0, 1 give the mask 5. The flag
            // follows its order count in the bitstream, so the two reads cannot be swapped.
            if (ReadBit())
                sps->used_by_curr_pic_lt_sps_flag |= 1u << i;
        }
    }
    sps->sps_temporal_mvp_enabled_flag = ReadBit();
    sps->strong_intra_smoothing_enabled_flag = ReadBit();
    sps->vui_parameters_present_flag = ReadBit();
    if (sps->vui_parameters_present_flag) {
        // The VUI parser takes the sub-layer count from sps, which is why that field must already
        // be stored.
        hr = ParseH265Vui(&sps->vui, sps);
        if (hr < 0)
            return hr;
    }
    // Last bit read here; extension data that may follow is not parsed.
    sps->sps_extension_present_flag = ReadBit();

    // Consumes no bits. It stores the address length that ParseSliceHeaderStart needs, and a
    // picture or CTB size without a usable length makes the whole set refused.
    if (!DeriveSliceAddressBits(log2_min_luma_coding_block_size_minus3,
                                log2_diff_max_min_luma_coding_block_size,
                                sps->pic_width_in_luma_samples, sps->pic_height_in_luma_samples,
                                &sps->slice_segment_address_bits)) {
        return kH265ParseRefused;
    }
    return S_OK;
}
