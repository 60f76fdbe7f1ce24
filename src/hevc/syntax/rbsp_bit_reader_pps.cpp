// CRbspBitReader::ParsePps: pic_parameter_set_rbsp, H.265 7.3.2.3.1.
#include "hevc/syntax/h265_pps.h"
#include "hevc/syntax/rbsp_bit_reader.h"

// Reads a PPS field by field in stream order into a record that is cleared first, so an element
// whose controlling flag is 0 keeps its cleared value. Nothing in the stream separates the fields:
// each conditional part has to be consumed exactly when its flag says so, or everything after it
// is misread. The tile part allocates arrays here, and its counts are checked against the table
// limits before that. On a refusal or a failed allocation the record stays partly filled, and the
// result is what tells the caller.
HRESULT CRbspBitReader::ParsePps(H265PpsRecord* pps) {
    ClearPpsRecord(pps);

    pps->pps_pic_parameter_set_id = static_cast<uint8_t>(ReadUe());
    pps->pps_seq_parameter_set_id = static_cast<uint8_t>(ReadUe());
    pps->dependent_slice_segments_enabled_flag = ReadBit();
    pps->output_flag_present_flag = ReadBit();
    pps->num_extra_slice_header_bits = static_cast<uint8_t>(ReadBits(3));
    pps->sign_data_hiding_enabled_flag = ReadBit();
    pps->cabac_init_present_flag = ReadBit();
    pps->num_ref_idx_l0_default_active_minus1 = static_cast<uint8_t>(ReadUe());
    pps->num_ref_idx_l1_default_active_minus1 = static_cast<uint8_t>(ReadUe());
    pps->init_qp_minus26 = static_cast<int32_t>(ReadSe());
    pps->constrained_intra_pred_flag = ReadBit();
    pps->transform_skip_enabled_flag = ReadBit();
    pps->cu_qp_delta_enabled_flag = ReadBit();
    if (pps->cu_qp_delta_enabled_flag) {
        pps->diff_cu_qp_delta_depth = static_cast<uint8_t>(ReadUe());
    }
    pps->pps_cb_qp_offset = static_cast<int32_t>(ReadSe());
    pps->pps_cr_qp_offset = static_cast<int32_t>(ReadSe());
    pps->pps_slice_chroma_qp_offsets_present_flag = ReadBit();
    pps->weighted_pred_flag = ReadBit();
    pps->weighted_bipred_flag = ReadBit();
    pps->transquant_bypass_enabled_flag = ReadBit();
    pps->tiles_enabled_flag = ReadBit();
    pps->entropy_coding_sync_enabled_flag = ReadBit();
    if (pps->tiles_enabled_flag) {
        const uint64_t num_tile_columns_minus1 = static_cast<uint64_t>(ReadUe());
        // The element is one less than the number of columns, so refusing equality keeps the
        // number of columns itself within kH265MaxTileColumns.
        if (num_tile_columns_minus1 >= kH265MaxTileColumns)
            return kH265ParseRefused;
        pps->num_tile_columns_minus1 = static_cast<uint32_t>(num_tile_columns_minus1);
        const uint64_t num_tile_rows_minus1 = static_cast<uint64_t>(ReadUe());
        if (num_tile_rows_minus1 >= kH265MaxTileRows)
            return kH265ParseRefused;
        pps->num_tile_rows_minus1 = static_cast<uint32_t>(num_tile_rows_minus1);
        pps->uniform_spacing_flag = ReadBit();
        if (!pps->uniform_spacing_flag) {
            // A count of 0 needs no array.
            if (num_tile_columns_minus1 > 0) {
                // One entry for each column but the last, whose width is what remains of the
                // picture: num_tile_columns_minus1 = 3 means four columns and three widths in the
                // stream. The rows work the same way.
                pps->column_width_minus1 = MakeHeapArray<uint32_t>(num_tile_columns_minus1);
                if (!pps->column_width_minus1)
                    return E_OUTOFMEMORY;
            }
            if (num_tile_rows_minus1 > 0) {
                pps->row_height_minus1 = MakeHeapArray<uint32_t>(num_tile_rows_minus1);
                if (!pps->row_height_minus1)
                    return E_OUTOFMEMORY;
            }
            // Both arrays are in place before either is read. With a count of 0 the array was not
            // allocated, and the loop does not touch it.
            for (unsigned i = 0; i < num_tile_columns_minus1; i++) {
                pps->column_width_minus1[i] = static_cast<uint32_t>(ReadUe());
            }
            for (unsigned i = 0; i < num_tile_rows_minus1; i++) {
                pps->row_height_minus1[i] = static_cast<uint32_t>(ReadUe());
            }
        }
        pps->loop_filter_across_tiles_enabled_flag = ReadBit();
    }
    pps->pps_loop_filter_across_slices_enabled_flag = ReadBit();
    pps->deblocking_filter_control_present_flag = ReadBit();
    if (pps->deblocking_filter_control_present_flag) {
        pps->deblocking_filter_override_enabled_flag = ReadBit();
        pps->pps_deblocking_filter_disabled_flag = ReadBit();
        // The two offsets are in the stream only when the filter is left on by the flag just read.
        if (!pps->pps_deblocking_filter_disabled_flag) {
            pps->pps_beta_offset_div2 = static_cast<int8_t>(ReadSe());
            pps->pps_tc_offset_div2 = static_cast<int8_t>(ReadSe());
        }
    }
    pps->pps_scaling_list_data_present_flag = ReadBit();
    if (pps->pps_scaling_list_data_present_flag) {
        ParseScalingListData(&pps->scaling_list_data);
    }
    pps->lists_modification_present_flag = ReadBit();
    pps->log2_parallel_merge_level_minus2 = static_cast<uint8_t>(ReadUe());
    pps->slice_segment_header_extension_present_flag = ReadBit();
    // Reading ends after this last flag; whatever follows it in the NAL unit is not consumed.
    return S_OK;
}
