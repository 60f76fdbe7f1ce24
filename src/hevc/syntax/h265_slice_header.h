// The start of slice_segment_header, H.265 7.3.6.1.
#pragma once

#include <cstdint>

// slice_type, H.265 Table 7-7.
constexpr uint32_t kH265SliceTypeB = 0;
constexpr uint32_t kH265SliceTypeP = 1;
constexpr uint32_t kH265SliceTypeI = 2;

struct H265SliceHeaderInfo {
    uint8_t first_slice_segment_in_pic_flag = 0;
    uint8_t no_output_of_prior_pics_flag = 0;
    uint32_t slice_pic_parameter_set_id = 0;
    uint8_t dependent_slice_segment_flag = 0;
    uint32_t slice_segment_address = 0;
    uint32_t slice_type = 0;
    uint8_t pic_output_flag = 0;  // stays 0 when not present
    uint8_t colour_plane_id = 0;
    uint32_t slice_pic_order_cnt_lsb = 0;
    uint8_t short_term_ref_pic_set_sps_flag = 0;

    // The picture type code of a picture whose first slice segment this is: 1 for an I
    // slice, 2 for P, 3 for B, 6 for any other slice_type.
    int GetPictureType() const;
};
