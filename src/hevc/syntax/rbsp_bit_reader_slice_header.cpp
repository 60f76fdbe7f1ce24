// CRbspBitReader::ParseSliceHeaderStart: the start of slice_segment_header,
// H.265 7.3.6.1.
#include "hevc/nal/nal_unit_type.h"
#include "hevc/syntax/h265_pps.h"
#include "hevc/syntax/h265_slice_header.h"
#include "hevc/syntax/h265_sps.h"
#include "hevc/syntax/rbsp_bit_reader.h"

// Reads up to short_term_ref_pic_set_sps_flag and no further. The fields cannot be located without
// the parameter sets, so sps and pps must be the ones this slice refers to; the id read below is
// stored, not compared with pps. Fields that are not coded keep the defaults of
// H265SliceHeaderInfo.
HRESULT CRbspBitReader::ParseSliceHeaderStart(H265SliceHeaderInfo* info, unsigned nalUnitType,
                                              const H265SpsRecord* sps, const H265PpsRecord* pps) {
    *info = H265SliceHeaderInfo();
    info->first_slice_segment_in_pic_flag = ReadBit();
    if (nalUnitType >= H265Nalu::BLA_W_LP && nalUnitType <= H265Nalu::RSV_IRAP_VCL23) {
        info->no_output_of_prior_pics_flag = ReadBit();
    }
    info->slice_pic_parameter_set_id = static_cast<uint32_t>(ReadUe());
    if (!info->first_slice_segment_in_pic_flag) {
        if (pps->dependent_slice_segments_enabled_flag) {
            info->dependent_slice_segment_flag = ReadBit();
        }
        // The width was computed by ParseSps from the picture and CTB size.
        info->slice_segment_address = ReadBits(sps->slice_segment_address_bits);
    }
    // A dependent segment carries none of the fields below; they come from the preceding
    // independent segment.
    if (info->dependent_slice_segment_flag)
        return S_OK;
    for (unsigned i = 0; i < pps->num_extra_slice_header_bits; i++) {
        ReadBit();  // slice_reserved_flag[i]
    }
    info->slice_type = static_cast<uint32_t>(ReadUe());
    if (pps->output_flag_present_flag) {
        info->pic_output_flag = ReadBit();
    }
    if (sps->separate_colour_plane_flag == 1) {
        info->colour_plane_id = static_cast<uint8_t>(ReadBits(2));
    }
    // IDR pictures code no order count, so both fields stay at their defaults.
    if (nalUnitType != H265Nalu::IDR_W_RADL && nalUnitType != H265Nalu::IDR_N_LP) {
        info->slice_pic_order_cnt_lsb = ReadBits(sps->log2_max_pic_order_cnt_lsb_minus4 + 4u);
        info->short_term_ref_pic_set_sps_flag = ReadBit();
    }
    return S_OK;
}
