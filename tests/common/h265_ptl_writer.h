// Test-only: the general part of profile_tier_level (H.265 7.3.3) for hand-written
// parameter sets.
#pragma once

#include <cstdint>

#include "common/bit_writer.h"

namespace vt_test {

// Main profile, progressive and frame-only, level 2 (general_level_idc 60) unless changed.
struct PtlSpec {
    uint8_t general_profile_space = 0;
    uint8_t general_tier_flag = 0;
    uint8_t general_profile_idc = 1;
    uint32_t general_profile_compatibility_flags = 0x60000000;  // [1] and [2]
    unsigned sourceAndConstraintFlags = 0x9;  // the four flags, progressive first: 1001
    uint64_t constraint44Bits = 0;
    uint8_t general_level_idc = 60;
};

// general_profile_space to general_level_idc.
inline void WriteGeneralPtl(BitWriter& w, const PtlSpec& p) {
    w.U(2, p.general_profile_space);
    w.U(1, p.general_tier_flag);
    w.U(5, p.general_profile_idc);
    w.U(32, p.general_profile_compatibility_flags);
    w.U(4, p.sourceAndConstraintFlags);
    w.U(44, p.constraint44Bits);
    w.U(8, p.general_level_idc);
}

}  // namespace vt_test
