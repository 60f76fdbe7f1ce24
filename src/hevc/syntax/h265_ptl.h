// profile_tier_level, H.265 7.3.3.
#pragma once

#include <cstdint>

// Record capacity of the sub-layer tables. At most 6 are filled: they run below
// maxNumSubLayersMinus1, a 3-bit field (H.265 7.3.2.1, 7.3.2.2.1).
constexpr unsigned kH265PtlSubLayerCapacity = 32;

// Bits of H265ProfileFlags::constraint_flags.
constexpr uint32_t kH265ProgressiveSourceFlag = 1u << 0;
constexpr uint32_t kH265InterlacedSourceFlag = 1u << 1;
constexpr uint32_t kH265NonPackedConstraintFlag = 1u << 2;
constexpr uint32_t kH265FrameOnlyConstraintFlag = 1u << 3;

// The 44 bits that follow frame_only_constraint_flag, H.265 7.3.3.
constexpr unsigned kH265ProfileConstraint44Bits = 44;

// The profile compatibility flags and the source and constraint flags of one general or
// sub-layer profile.
struct H265ProfileFlags {
    // profile_compatibility_flag[j] in bit 31 - j: the 32 bits in reading order.
    uint32_t profile_compatibility_flags = 0;
    // progressive_source_flag, interlaced_source_flag, non_packed_constraint_flag and
    // frame_only_constraint_flag in bits 0 to 3 (the constants above).
    uint32_t constraint_flags = 0;
    // The 43 bits after frame_only_constraint_flag (max_12bit_constraint_flag ... or
    // reserved_zero_43bits, as the profile defines them) and then inbld_flag or
    // reserved_zero_bit: all 44 in reading order, the first in bit 43. The decoder
    // configuration record carries them (ISO/IEC 14496-15 8.3.3.1).
    uint64_t constraint_and_inbld_44bits = 0;
};

struct H265ProfileTierLevel {
    uint8_t general_profile_space = 0;
    uint8_t general_tier_flag = 0;
    uint8_t general_profile_idc = 0;
    H265ProfileFlags general_profile_flags;
    uint8_t general_level_idc = 0;
    uint8_t sub_layer_profile_present_flag[kH265PtlSubLayerCapacity] = {};
    uint8_t sub_layer_level_present_flag[kH265PtlSubLayerCapacity] = {};
    uint8_t sub_layer_profile_space[kH265PtlSubLayerCapacity] = {};
    uint8_t sub_layer_tier_flag[kH265PtlSubLayerCapacity] = {};
    uint8_t sub_layer_profile_idc[kH265PtlSubLayerCapacity] = {};
    H265ProfileFlags sub_layer_profile_flags[kH265PtlSubLayerCapacity];
    uint8_t sub_layer_level_idc[kH265PtlSubLayerCapacity] = {};
};
