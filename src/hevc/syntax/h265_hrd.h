// hrd_parameters and sub_layer_hrd_parameters, H.265 E.2.2 and E.2.3.
#pragma once

#include <cstdint>

// Per-sub-layer tables: sub-layers 0 to maxNumSubLayersMinus1, a 3-bit field.
constexpr unsigned kH265HrdSubLayerCapacity = 32;
// CPB tables: H.265 E.3.2, cpb_cnt_minus1 <= 31. A larger value is refused.
constexpr unsigned kH265MaxCpbCnt = 32;

// One sub-layer's CPB parameters. The NAL and the VCL parameters share it: when both
// are present the VCL values, read second, replace the NAL values.
struct H265SubLayerHrd {
    uint32_t bit_rate_value_minus1[kH265MaxCpbCnt] = {};
    uint32_t cpb_size_value_minus1[kH265MaxCpbCnt] = {};
    uint32_t cpb_size_du_value_minus1[kH265MaxCpbCnt] = {};
    uint32_t bit_rate_du_value_minus1[kH265MaxCpbCnt] = {};
    uint8_t cbr_flag[kH265MaxCpbCnt] = {};
};

struct H265HrdRecord {
    // The common information (read when commonInfPresentFlag is 1).
    uint8_t nal_hrd_parameters_present_flag = 0;
    uint8_t vcl_hrd_parameters_present_flag = 0;
    uint8_t sub_pic_hrd_params_present_flag = 0;
    uint8_t tick_divisor_minus2 = 0;
    uint8_t du_cpb_removal_delay_increment_length_minus1 = 0;
    uint8_t sub_pic_cpb_params_in_pic_timing_sei_flag = 0;
    uint8_t dpb_output_delay_du_length_minus1 = 0;
    uint8_t bit_rate_scale = 0;
    uint8_t cpb_size_scale = 0;
    uint8_t cpb_size_du_scale = 0;
    uint8_t initial_cpb_removal_delay_length_minus1 = 0;
    uint8_t au_cpb_removal_delay_length_minus1 = 0;
    uint8_t dpb_output_delay_length_minus1 = 0;
    // Per sub-layer.
    uint8_t fixed_pic_rate_general_flag[kH265HrdSubLayerCapacity] = {};
    uint8_t fixed_pic_rate_within_cvs_flag[kH265HrdSubLayerCapacity] = {};
    uint32_t elemental_duration_in_tc_minus1[kH265HrdSubLayerCapacity] = {};
    uint8_t low_delay_hrd_flag[kH265HrdSubLayerCapacity] = {};
    uint8_t cpb_cnt_minus1[kH265HrdSubLayerCapacity] = {};
    H265SubLayerHrd sub_layer_hrd[kH265HrdSubLayerCapacity];
};

// Copies the common information (the fields read when commonInfPresentFlag is 1).
void CopyH265HrdCommonInfo(const H265HrdRecord& from, H265HrdRecord* to);
