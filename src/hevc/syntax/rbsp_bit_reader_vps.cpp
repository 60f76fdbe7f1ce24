// CRbspBitReader::ParseVps: video_parameter_set_rbsp, H.265 7.3.2.1.
#include "hevc/syntax/h265_vps.h"
#include "hevc/syntax/rbsp_bit_reader.h"

// Clears the record and reads the set in bitstream order, stopping after vps_extension_flag
// without parsing extension data. Values that are not kept are still read, since skipping one
// would shift every later field. On failure the record is partly filled, and hrd_entries may
// already be allocated.
HRESULT CRbspBitReader::ParseVps(H265VpsRecord* vps) {
    ClearVpsRecord(vps);
    // A tick of 1/30 second stands in when the stream has no timing info; otherwise both values
    // are overwritten below. They must be set after ClearVpsRecord.
    vps->vps_num_units_in_tick = 1;
    vps->vps_time_scale = 30;

    vps->vps_video_parameter_set_id = static_cast<uint8_t>(ReadBits(4));
    ReadBit();  // vps_base_layer_internal_flag
    ReadBit();  // vps_base_layer_available_flag
    vps->vps_max_layers_minus1 = static_cast<uint8_t>(ReadBits(6));
    vps->vps_max_sub_layers_minus1 = static_cast<uint8_t>(ReadBits(3));
    vps->vps_temporal_id_nesting_flag = ReadBit();
    ReadBits(16);  // vps_reserved_0xffff_16bits
    HRESULT hr = ParseProfileTierLevel(&vps->profile_tier_level, vps->vps_max_sub_layers_minus1);
    if (hr < 0)
        return hr;
    vps->vps_sub_layer_ordering_info_present_flag = ReadBit();
    // With the flag clear, only the entry of the highest sub-layer is coded and written; lower
    // entries keep their cleared values.
    for (unsigned i =
             vps->vps_sub_layer_ordering_info_present_flag ? 0 : vps->vps_max_sub_layers_minus1;
         i <= vps->vps_max_sub_layers_minus1; i++) {
        vps->vps_max_dec_pic_buffering_minus1[i] = static_cast<uint8_t>(ReadUe());
        vps->vps_max_num_reorder_pics[i] = static_cast<uint8_t>(ReadUe());
        vps->vps_max_latency_increase_plus1[i] = static_cast<uint8_t>(ReadUe());
    }
    vps->vps_max_layer_id = static_cast<uint8_t>(ReadBits(6));
    const uint64_t vps_num_layer_sets_minus1 = static_cast<uint64_t>(ReadUe());
    // Every layer set from 1 on reads at least layer id 0: a set or layer id beyond the
    // table is refused before it is read.
    if (vps_num_layer_sets_minus1 >= kH265VpsLayerSetCapacity)
        return kH265ParseRefused;
    vps->vps_num_layer_sets_minus1 = static_cast<uint8_t>(vps_num_layer_sets_minus1);
    // The layer id limit matters only if a set is coded: with layer set 0 alone, the loop below
    // reads nothing.
    if (vps_num_layer_sets_minus1 > 0 && vps->vps_max_layer_id >= kH265VpsLayerIdCapacity) {
        return kH265ParseRefused;
    }
    // Layer set 0 is implied and never coded. Both bounds are inclusive, so
    // vps_num_layer_sets_minus1 of 1 and vps_max_layer_id of 2 read three flags, all for set 1.
    for (unsigned i = 1; i <= vps_num_layer_sets_minus1; i++) {
        for (unsigned j = 0; j <= vps->vps_max_layer_id; j++) {
            vps->layer_id_included_flag[i][j] = ReadBit();
        }
    }
    vps->vps_timing_info_present_flag = ReadBit();
    if (vps->vps_timing_info_present_flag) {
        vps->vps_num_units_in_tick = ReadBits(32);
        vps->vps_time_scale = ReadBits(32);
        vps->vps_poc_proportional_to_timing_flag = ReadBit();
        if (vps->vps_poc_proportional_to_timing_flag) {
            vps->vps_num_ticks_poc_diff_one_minus1 = static_cast<uint32_t>(ReadUe());
        }
        const uint64_t vps_num_hrd_parameters = static_cast<uint64_t>(ReadUe());
        // H.265 7.4.3.1: at most one hrd_parameters per layer set.
        if (vps_num_hrd_parameters > vps_num_layer_sets_minus1 + 1 ||
            vps_num_hrd_parameters > kH265MaxVpsHrdParameters) {
            return kH265ParseRefused;
        }
        if (vps_num_hrd_parameters > 0) {
            vps->hrd_entries = MakeHeapArray<H265VpsHrdEntry>(vps_num_hrd_parameters);
            if (!vps->hrd_entries)
                return E_OUTOFMEMORY;
            // Stored only once the array exists, so a failed allocation leaves the count as
            // ClearVpsRecord set it.
            vps->vps_num_hrd_parameters = static_cast<uint32_t>(vps_num_hrd_parameters);
        }
        for (unsigned i = 0; i < vps_num_hrd_parameters; i++) {
            H265VpsHrdEntry& entry = vps->hrd_entries[i];
            entry.hrd_layer_set_idx = static_cast<uint32_t>(ReadUe());
            if (i > 0) {
                entry.cprms_present_flag = ReadBit();
            } else {
                entry.cprms_present_flag = 1;  // H.265 7.4.3.1: inferred for the first
            }
            // An entry with cprms_present_flag 0 omits the common fields and takes them from the
            // entry before it, hence the pointer to its predecessor. The first entry has none and
            // needs none, as its flag is set to 1. The entries must be parsed in order.
            hr = ParseHrdParameters(&entry.hrd_parameters, entry.cprms_present_flag != 0,
                                    vps->vps_max_sub_layers_minus1,
                                    i > 0 ? &vps->hrd_entries[i - 1].hrd_parameters : nullptr);
            if (hr < 0)
                return hr;
        }
    }
    vps->vps_extension_flag = ReadBit();
    return S_OK;
}
