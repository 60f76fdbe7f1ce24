/*
 * Copies the common part of one HRD record into another and leaves the target's per-sub-layer
 * tables as they were. It goes field by field because assigning the whole record would overwrite
 * those tables too. A common field added to H265HrdRecord must also be added here, or the target
 * silently keeps its old value.
 */
#include "hevc/syntax/h265_hrd.h"

void CopyH265HrdCommonInfo(const H265HrdRecord& from, H265HrdRecord* to) {
    to->nal_hrd_parameters_present_flag = from.nal_hrd_parameters_present_flag;
    to->vcl_hrd_parameters_present_flag = from.vcl_hrd_parameters_present_flag;
    to->sub_pic_hrd_params_present_flag = from.sub_pic_hrd_params_present_flag;
    to->tick_divisor_minus2 = from.tick_divisor_minus2;
    to->du_cpb_removal_delay_increment_length_minus1 =
        from.du_cpb_removal_delay_increment_length_minus1;
    to->sub_pic_cpb_params_in_pic_timing_sei_flag = from.sub_pic_cpb_params_in_pic_timing_sei_flag;
    to->dpb_output_delay_du_length_minus1 = from.dpb_output_delay_du_length_minus1;
    to->bit_rate_scale = from.bit_rate_scale;
    to->cpb_size_scale = from.cpb_size_scale;
    to->cpb_size_du_scale = from.cpb_size_du_scale;
    to->initial_cpb_removal_delay_length_minus1 = from.initial_cpb_removal_delay_length_minus1;
    to->au_cpb_removal_delay_length_minus1 = from.au_cpb_removal_delay_length_minus1;
    to->dpb_output_delay_length_minus1 = from.dpb_output_delay_length_minus1;
}
