// CRbspBitReader::ParseShortTermRps: st_ref_pic_set, H.265 7.3.7, and the derivation of
// H.265 7.4.8.
#include "hevc/syntax/h265_rps.h"
#include "hevc/syntax/h265_sps.h"
#include "hevc/syntax/rbsp_bit_reader.h"

// Reads one short-term reference picture set and turns it into lists of picture order count
// distances from the current picture, S0 for earlier and S1 for later pictures. A set is either
// sent explicitly, and its distances are summed up here, or predicted from an earlier set of the
// same table; then only flags and one offset are read, and DeriveH265InterRps builds the lists.
// Sets therefore have to be parsed in rising index order, and sps->num_short_term_ref_pic_sets has
// to be set before the first one.
HRESULT CRbspBitReader::ParseShortTermRps(H265ShortTermRps* sets, unsigned stRpsIdx,
                                          const H265SpsRecord* sps) {
    if (stRpsIdx >= kH265ShortTermRpsCapacity)
        return kH265ParseRefused;
    H265ShortTermRps& rps = sets[stRpsIdx];
    // The flag masks below are built by ORing bits in, so they have to start at 0.
    rps = H265ShortTermRps();
    // Set 0 has no earlier set to be predicted from, so its flag is not in the stream.
    if (stRpsIdx != 0) {
        rps.inter_ref_pic_set_prediction_flag = ReadBit();
    }
    if (rps.inter_ref_pic_set_prediction_flag) {
        uint64_t delta_idx_minus1 = 0;
        // An index equal to the count is the set a slice header sends itself, and it may choose
        // its reference. A set inside the SPS table has a lower index and uses the one directly
        // before it.
        if (stRpsIdx == sps->num_short_term_ref_pic_sets) {
            delta_idx_minus1 = static_cast<uint64_t>(ReadUe());
            // For stRpsIdx 3 the values 0 to 2 select sets 2 to 0; 3 would point before the table.
            if (delta_idx_minus1 >= stRpsIdx)
                return kH265ParseRefused;  // RefRpsIdx < 0
            rps.delta_idx_minus1 = static_cast<uint8_t>(delta_idx_minus1);
        }
        rps.delta_rps_sign = ReadBit();
        rps.abs_delta_rps_minus1 = static_cast<uint16_t>(ReadUe());
        const unsigned RefRpsIdx = stRpsIdx - static_cast<unsigned>(delta_idx_minus1 + 1);
        const H265ShortTermRps& ref = sets[RefRpsIdx];
        // The flags are read into 32-bit masks and the derived lists hold 24 pictures.
        if (ref.NumDeltaPocs < 0 ||
            static_cast<unsigned>(ref.NumDeltaPocs) > kH265MaxRefRpsNumDeltaPocs) {
            return kH265ParseRefused;
        }
        // One round more than the reference has pictures: the last flags, at j = NumDeltaPocs,
        // stand for the reference set's own picture, whose distance is the offset itself.
        for (unsigned j = 0; j <= static_cast<unsigned>(ref.NumDeltaPocs); j++) {
            const uint8_t used_by_curr_pic_flag = ReadBit();
            if (used_by_curr_pic_flag)
                rps.used_by_curr_pic_flag |= 1u << j;
            uint8_t use_delta_flag = 1;  // H.265 7.4.8: inferred when not present
            if (!used_by_curr_pic_flag) {
                use_delta_flag = ReadBit();
            }
            if (use_delta_flag)
                rps.use_delta_flag |= 1u << j;
        }
        return DeriveH265InterRps(sets, stRpsIdx, RefRpsIdx);
    }
    const uint64_t num_negative_pics = static_cast<uint64_t>(ReadUe());
    // This element is the count itself, not the count minus 1, so a completely full list is
    // accepted.
    if (num_negative_pics > kH265RpsListCapacity)
        return kH265ParseRefused;
    rps.num_negative_pics = static_cast<uint8_t>(num_negative_pics);
    const uint64_t num_positive_pics = static_cast<uint64_t>(ReadUe());
    if (num_positive_pics > kH265RpsListCapacity)
        return kH265ParseRefused;
    rps.num_positive_pics = static_cast<uint8_t>(num_positive_pics);
    rps.NumNegativePics = static_cast<int32_t>(num_negative_pics);
    rps.NumPositivePics = static_cast<int32_t>(num_positive_pics);
    rps.NumDeltaPocs = rps.NumNegativePics + rps.NumPositivePics;
    // H.265 7.4.8, equations 7-63 to 7-66, from the stored 16-bit deltas: 24 of them add
    // up to less than 2^21 in magnitude.
    int64_t dPoc = 0;
    // Each element is the gap to the previous entry minus 1, so distances accumulate: the values 0
    // and 1 give -1 and -3.
    for (unsigned i = 0; i < num_negative_pics; i++) {
        rps.delta_poc_s0_minus1[i] = static_cast<uint16_t>(ReadUe());
        const uint8_t used_by_curr_pic_s0_flag = ReadBit();
        if (used_by_curr_pic_s0_flag)
            rps.used_by_curr_pic_s0_flag |= 1u << i;
        rps.UsedByCurrPicS0[i] = used_by_curr_pic_s0_flag;
        dPoc -= int64_t(rps.delta_poc_s0_minus1[i]) + 1;
        rps.DeltaPocS0[i] = static_cast<int32_t>(dPoc);
    }
    // The later pictures are counted from the current picture again, not from the last negative
    // entry.
    dPoc = 0;
    for (unsigned i = 0; i < num_positive_pics; i++) {
        rps.delta_poc_s1_minus1[i] = static_cast<uint16_t>(ReadUe());
        const uint8_t used_by_curr_pic_s1_flag = ReadBit();
        if (used_by_curr_pic_s1_flag)
            rps.used_by_curr_pic_s1_flag |= 1u << i;
        rps.UsedByCurrPicS1[i] = used_by_curr_pic_s1_flag;
        dPoc += int64_t(rps.delta_poc_s1_minus1[i]) + 1;
        rps.DeltaPocS1[i] = static_cast<int32_t>(dPoc);
    }
    return S_OK;
}

// Builds the lists of a predicted set by shifting each distance of the reference by one offset and
// sorting the results by sign. The masks, the sign and the offset of sets[stRpsIdx] have to be
// filled in already. The reference index must be lower, because the reference is still being read
// while the new lists are written.
HRESULT DeriveH265InterRps(H265ShortTermRps* sets, unsigned stRpsIdx, unsigned refRpsIdx) {
    if (refRpsIdx >= stRpsIdx || stRpsIdx >= kH265ShortTermRpsCapacity)
        return kH265ParseRefused;
    H265ShortTermRps& rps = sets[stRpsIdx];
    const H265ShortTermRps& ref = sets[refRpsIdx];
    // Zeroed before the reference is checked, so a set refused there counts as empty.
    rps.NumNegativePics = 0;
    rps.NumPositivePics = 0;
    rps.NumDeltaPocs = 0;
    // A reference of at most 23 pictures yields at most 24 in the two lists together.
    if (ref.NumDeltaPocs < 0 ||
        static_cast<unsigned>(ref.NumDeltaPocs) > kH265MaxRefRpsNumDeltaPocs ||
        ref.NumNegativePics < 0 || ref.NumPositivePics < 0 ||
        ref.NumNegativePics + ref.NumPositivePics != ref.NumDeltaPocs) {
        return kH265ParseRefused;
    }
    // Flag bits follow the reference's order: its S0 entries first, then its S1 entries from bit
    // NumNegativePics on, then bit NumDeltaPocs for the reference's own picture.
    const auto used_by_curr_pic_flag = [&rps](int j) {
        return (rps.used_by_curr_pic_flag >> j) & 1;
    };
    const auto use_delta_flag = [&rps](int j) { return (rps.use_delta_flag >> j) & 1; };
    // Every DeltaPoc of a set stays within 2^23 in magnitude: 24 deltas below 2^16 each,
    // plus one deltaRps of at most 2^16 for each of up to 64 predictions.
    const int64_t deltaRps =
        (1 - 2 * int64_t(rps.delta_rps_sign)) * (int64_t(rps.abs_delta_rps_minus1) + 1);

    // Equation 7-61.
    int i = 0;
    // S0 has to run from the nearest picture to the farthest, so S1 is walked backwards first,
    // then the offset, then S0 forwards. With S0 {-1, -3}, S1 {2}, offset -3 and all
    // use_delta_flag bits set, this gives -1, -3, -4, -6.
    for (int j = ref.NumPositivePics - 1; j >= 0; j--) {
        const int64_t dPoc = ref.DeltaPocS1[j] + deltaRps;
        if (dPoc < 0 && use_delta_flag(ref.NumNegativePics + j)) {
            rps.DeltaPocS0[i] = static_cast<int32_t>(dPoc);
            rps.UsedByCurrPicS0[i++] = used_by_curr_pic_flag(ref.NumNegativePics + j);
        }
    }
    if (deltaRps < 0 && use_delta_flag(ref.NumDeltaPocs)) {
        rps.DeltaPocS0[i] = static_cast<int32_t>(deltaRps);
        rps.UsedByCurrPicS0[i++] = used_by_curr_pic_flag(ref.NumDeltaPocs);
    }
    for (int j = 0; j < ref.NumNegativePics; j++) {
        const int64_t dPoc = ref.DeltaPocS0[j] + deltaRps;
        if (dPoc < 0 && use_delta_flag(j)) {
            rps.DeltaPocS0[i] = static_cast<int32_t>(dPoc);
            rps.UsedByCurrPicS0[i++] = used_by_curr_pic_flag(j);
        }
    }
    rps.NumNegativePics = i;

    // Equation 7-62.
    i = 0;
    // The mirror image for later pictures. With the same reference and offset 1, S1 becomes {1, 3}
    // and S0 becomes {-2}; the entry -1 shifts to 0, the current picture itself, and enters
    // neither list.
    for (int j = ref.NumNegativePics - 1; j >= 0; j--) {
        const int64_t dPoc = ref.DeltaPocS0[j] + deltaRps;
        if (dPoc > 0 && use_delta_flag(j)) {
            rps.DeltaPocS1[i] = static_cast<int32_t>(dPoc);
            rps.UsedByCurrPicS1[i++] = used_by_curr_pic_flag(j);
        }
    }
    if (deltaRps > 0 && use_delta_flag(ref.NumDeltaPocs)) {
        rps.DeltaPocS1[i] = static_cast<int32_t>(deltaRps);
        rps.UsedByCurrPicS1[i++] = used_by_curr_pic_flag(ref.NumDeltaPocs);
    }
    for (int j = 0; j < ref.NumPositivePics; j++) {
        const int64_t dPoc = ref.DeltaPocS1[j] + deltaRps;
        if (dPoc > 0 && use_delta_flag(ref.NumNegativePics + j)) {
            rps.DeltaPocS1[i] = static_cast<int32_t>(dPoc);
            rps.UsedByCurrPicS1[i++] = used_by_curr_pic_flag(ref.NumNegativePics + j);
        }
    }
    rps.NumPositivePics = i;
    // Later sets predicted from this one rely on this sum matching both lists.
    rps.NumDeltaPocs = rps.NumNegativePics + rps.NumPositivePics;
    return S_OK;
}
