// st_ref_pic_set, H.265 7.3.7, with the variables of H.265 7.4.8.
#pragma once

#include <cstdint>

#include "hevc/syntax/h265_parse_result.h"

// Delta and DeltaPoc lists of one set. A valid set holds at most sps_max_dec_pic_buffering
// pictures (at most 16, H.265 A.4.2); the record keeps 24 per list and refuses more.
constexpr unsigned kH265RpsListCapacity = 24;
// A predicted set reads NumDeltaPocs + 1 flags of its reference set, and its two derived
// lists together hold at most that many pictures: the reference may hold at most 23, so
// that neither list can pass 24 entries.
constexpr unsigned kH265MaxRefRpsNumDeltaPocs = kH265RpsListCapacity - 1;

struct H265ShortTermRps {
    uint8_t inter_ref_pic_set_prediction_flag = 0;
    uint8_t delta_idx_minus1 = 0;
    uint8_t delta_rps_sign = 0;
    uint16_t abs_delta_rps_minus1 = 0;   // H.265 7.4.8: 0 to 2^15 - 1
    uint32_t used_by_curr_pic_flag = 0;  // bit j for j = 0 to NumDeltaPocs of the reference
    uint32_t use_delta_flag = 0;         // bit j; 1 where used_by_curr_pic_flag is 1 (inferred)
    uint8_t num_negative_pics = 0;
    uint8_t num_positive_pics = 0;
    uint16_t delta_poc_s0_minus1[kH265RpsListCapacity] = {};  // H.265 7.4.8: 0 to 2^15 - 1
    uint32_t used_by_curr_pic_s0_flag = 0;                    // bit i
    uint16_t delta_poc_s1_minus1[kH265RpsListCapacity] = {};
    uint32_t used_by_curr_pic_s1_flag = 0;  // bit i

    // Derived (H.265 7.4.8), for explicit and predicted sets alike.
    int32_t NumDeltaPocs = 0;
    int32_t NumPositivePics = 0;
    int32_t NumNegativePics = 0;
    int32_t DeltaPocS0[kH265RpsListCapacity] = {};  // negative
    int32_t DeltaPocS1[kH265RpsListCapacity] = {};  // positive
    int32_t UsedByCurrPicS0[kH265RpsListCapacity] = {};
    int32_t UsedByCurrPicS1[kH265RpsListCapacity] = {};
};

// H.265 equations 7-61 and 7-62: the derived lists of the predicted set sets[stRpsIdx]
// from its flags and the set sets[refRpsIdx]. Answers 0, or kH265ParseRefused when the
// reference holds more than kH265MaxRefRpsNumDeltaPocs pictures or refRpsIdx is not below
// stRpsIdx (the derived lists are then left empty).
HRESULT DeriveH265InterRps(H265ShortTermRps* sets, unsigned stRpsIdx, unsigned refRpsIdx);
