// CRbspBitReader::ParseH265Vui: vui_parameters, H.265 E.2.1.
#include "hevc/syntax/h265_sps.h"
#include "hevc/syntax/h265_vui.h"
#include "hevc/syntax/rbsp_bit_reader.h"

// Called by ParseSps in the middle of its own reading, so it must consume exactly the VUI bits:
// the next bit is sps_extension_present_flag. Nothing is cleared here; fields that are not coded
// keep the values left by ClearSpsRecord. The only failure comes from ParseHrdParameters.
HRESULT CRbspBitReader::ParseH265Vui(H265VuiRecord* vui, const H265SpsRecord* sps) {
    vui->aspect_ratio_info_present_flag = ReadBit();
    if (vui->aspect_ratio_info_present_flag) {
        vui->aspect_ratio_idc = static_cast<uint8_t>(ReadBits(8));
        // Only this code is followed by an explicit width and height; other codes refer to ratios
        // tabulated in the standard.
        if (vui->aspect_ratio_idc == kH265ExtendedSar) {
            vui->sar_width = static_cast<uint16_t>(ReadBits(16));
            vui->sar_height = static_cast<uint16_t>(ReadBits(16));
        }
    }
    vui->overscan_info_present_flag = ReadBit();
    if (vui->overscan_info_present_flag) {
        vui->overscan_appropriate_flag = ReadBit();
    }
    vui->video_signal_type_present_flag = ReadBit();
    if (vui->video_signal_type_present_flag) {
        vui->video_format = static_cast<uint8_t>(ReadBits(3));
        vui->video_full_range_flag = ReadBit();
        vui->colour_description_present_flag = ReadBit();
        // Nested two levels deep: the three colour codes exist only if both the signal type and
        // the description are present.
        if (vui->colour_description_present_flag) {
            vui->colour_primaries = static_cast<uint8_t>(ReadBits(8));
            vui->transfer_characteristics = static_cast<uint8_t>(ReadBits(8));
            vui->matrix_coeffs = static_cast<uint8_t>(ReadBits(8));
        }
    }
    vui->chroma_loc_info_present_flag = ReadBit();
    if (vui->chroma_loc_info_present_flag) {
        vui->chroma_sample_loc_type_top_field = static_cast<uint32_t>(ReadUe());
        vui->chroma_sample_loc_type_bottom_field = static_cast<uint32_t>(ReadUe());
    }
    vui->neutral_chroma_indication_flag = ReadBit();
    vui->field_seq_flag = ReadBit();
    vui->frame_field_info_present_flag = ReadBit();
    vui->default_display_window_flag = ReadBit();
    // These offsets describe a default display window and are stored apart from the conformance
    // window offsets of the SPS.
    if (vui->default_display_window_flag) {
        vui->def_disp_win_left_offset = static_cast<uint32_t>(ReadUe());
        vui->def_disp_win_right_offset = static_cast<uint32_t>(ReadUe());
        vui->def_disp_win_top_offset = static_cast<uint32_t>(ReadUe());
        vui->def_disp_win_bottom_offset = static_cast<uint32_t>(ReadUe());
    }
    vui->vui_timing_info_present_flag = ReadBit();
    // The HRD flag lies inside this block, so a stream without timing info cannot carry HRD
    // parameters in its VUI.
    if (vui->vui_timing_info_present_flag) {
        // Time scale divided by units gives ticks per second: 1001 and 60000 give about 59.94.
        vui->vui_num_units_in_tick = ReadBits(32);
        vui->vui_time_scale = ReadBits(32);
        vui->vui_poc_proportional_to_timing_flag = ReadBit();
        if (vui->vui_poc_proportional_to_timing_flag) {
            // Kept as coded, one less than the number of ticks.
            vui->vui_num_ticks_poc_diff_one_minus1 = static_cast<uint32_t>(ReadUe());
        }
        vui->vui_hrd_parameters_present_flag = ReadBit();
        if (vui->vui_hrd_parameters_present_flag) {
            // The VUI holds a single HRD structure, so its common fields are always coded and no
            // earlier entry is passed, unlike in ParseVps. The sub-layer count must match the SPS,
            // or the per-layer loop would read the wrong number of bits.
            const HRESULT hr =
                ParseHrdParameters(&vui->hrd_parameters, true, sps->sps_max_sub_layers_minus1);
            if (hr < 0)
                return hr;
        }
    }
    vui->bitstream_restriction_flag = ReadBit();
    if (vui->bitstream_restriction_flag) {
        vui->tiles_fixed_structure_flag = ReadBit();
        vui->motion_vectors_over_pic_boundaries_flag = ReadBit();
        vui->restricted_ref_pic_lists_flag = ReadBit();
        vui->min_spatial_segmentation_idc = static_cast<uint32_t>(ReadUe());
        vui->max_bytes_per_pic_denom = static_cast<uint32_t>(ReadUe());
        vui->max_bits_per_min_cu_denom = static_cast<uint8_t>(ReadUe());
        vui->log2_max_mv_length_horizontal = static_cast<uint8_t>(ReadUe());
        vui->log2_max_mv_length_vertical = static_cast<uint8_t>(ReadUe());
    }
    return S_OK;
}
