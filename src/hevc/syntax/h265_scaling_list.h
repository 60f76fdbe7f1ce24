// scaling_list_data, H.265 7.3.4.
#pragma once

#include <cstdint>

constexpr unsigned kH265ScalingListSizeIds = 4;    // H.265 7.3.4: sizeId 0 to 3
constexpr unsigned kH265ScalingListMatrices = 6;   // matrixId 0 to 5
constexpr unsigned kH265ScalingListMaxCoefs = 64;  // coefNum = Min(64, 1 << (4 + (sizeId << 1)))

// For sizeId 3 the two coded matrices, matrixId 0 and 3, are kept at index 0 and 1.
// A list predicted from a reference list keeps its scaling_list_pred_matrix_id_delta
// only; its coefficients stay 0.
struct H265ScalingListData {
    uint8_t scaling_list_pred_mode_flag[kH265ScalingListSizeIds][kH265ScalingListMatrices] = {};
    uint8_t scaling_list_pred_matrix_id_delta[kH265ScalingListSizeIds][kH265ScalingListMatrices] =
        {};
    // sizeId 2 and 3.
    int16_t scaling_list_dc_coef_minus8[2][kH265ScalingListMatrices] = {};
    // Derived: nextCoef after each scaling_list_delta_coef, in coding order.
    int16_t coefficients[kH265ScalingListSizeIds][kH265ScalingListMatrices]
                        [kH265ScalingListMaxCoefs] = {};
};
