// CRbspBitReader::ParseProfileTierLevel and ParseProfileFlags:
// profile_tier_level( 1, maxNumSubLayersMinus1 ), H.265 7.3.3.
#include "hevc/syntax/h265_ptl.h"
#include "hevc/syntax/rbsp_bit_reader.h"

// Reads the general profile, tier and level, then those of each sub-layer that sends its own.
// ParseProfileFlags handles the 80-bit block (32 + 4 + 44) that has the same layout in both
// places. Neither method clears its record: constraint flags are ORed in and absent sub-layers are
// left untouched, so the record has to be cleared beforehand.
HRESULT CRbspBitReader::ParseProfileFlags(H265ProfileFlags* flags) {
    // The first bit read ends up in bit 31, so the compatibility flag of profile j is bit 31 - j.
    flags->profile_compatibility_flags = ReadBits(32);
    if (ReadBit())
        flags->constraint_flags |= kH265ProgressiveSourceFlag;
    if (ReadBit())
        flags->constraint_flags |= kH265InterlacedSourceFlag;
    if (ReadBit())
        flags->constraint_flags |= kH265NonPackedConstraintFlag;
    if (ReadBit())
        flags->constraint_flags |= kH265FrameOnlyConstraintFlag;
    // ReadBits answers at most 32 bits: the 44 are read as 12 and 32.
    const uint64_t high12 = ReadBits(kH265ProfileConstraint44Bits - 32);
    flags->constraint_and_inbld_44bits = (high12 << 32) | ReadBits(32);
    return S_OK;
}

HRESULT CRbspBitReader::ParseProfileTierLevel(H265ProfileTierLevel* ptl,
                                              unsigned maxNumSubLayersMinus1) {
    // Callers pass a 3-bit field; anything beyond the tables is refused.
    if (maxNumSubLayersMinus1 >= kH265PtlSubLayerCapacity)
        return kH265ParseRefused;
    ptl->general_profile_space = static_cast<uint8_t>(ReadBits(2));
    ptl->general_tier_flag = ReadBit();
    ptl->general_profile_idc = static_cast<uint8_t>(ReadBits(5));
    ParseProfileFlags(&ptl->general_profile_flags);
    ptl->general_level_idc = static_cast<uint8_t>(ReadBits(8));
    // The presence flags of all sub-layers come before the data of the first one, hence two
    // separate loops.
    for (unsigned i = 0; i < maxNumSubLayersMinus1; i++) {
        ptl->sub_layer_profile_present_flag[i] = ReadBit();
        ptl->sub_layer_level_present_flag[i] = ReadBit();
    }
    if (maxNumSubLayersMinus1 > 0) {
        // Fillers bring the flag pairs up to eight: for a value of 2, two pairs were read and six
        // fillers follow, 16 bits in all.
        for (unsigned i = maxNumSubLayersMinus1; i < 8; i++) {
            ReadBits(2);  // reserved_zero_2bits
        }
    }
    for (unsigned i = 0; i < maxNumSubLayersMinus1; i++) {
        if (ptl->sub_layer_profile_present_flag[i]) {
            ptl->sub_layer_profile_space[i] = static_cast<uint8_t>(ReadBits(2));
            ptl->sub_layer_tier_flag[i] = ReadBit();
            ptl->sub_layer_profile_idc[i] = static_cast<uint8_t>(ReadBits(5));
            ParseProfileFlags(&ptl->sub_layer_profile_flags[i]);
        }
        if (ptl->sub_layer_level_present_flag[i]) {
            ptl->sub_layer_level_idc[i] = static_cast<uint8_t>(ReadBits(8));
        }
    }
    return S_OK;
}
