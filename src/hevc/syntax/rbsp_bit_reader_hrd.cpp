// CRbspBitReader::ParseHrdParameters and ParseSubLayerHrd: hrd_parameters and
// sub_layer_hrd_parameters, H.265 E.2.2 and E.2.3.
#include "hevc/syntax/h265_hrd.h"
#include "hevc/syntax/rbsp_bit_reader.h"

#include <cstring>

namespace {

// Reads hrd_parameters into a fixed-size record. ParseHrdParameters first gives the common fields
// a base, either defaults or an inherited set, then clears the sub-layer part and fills the record
// from the stream. The common flags, read or inherited, decide which sub-layer tables follow, and
// ParseSubLayerHrd reads each of those. Clearing the sub-layer part on its own is what lets
// inherited common fields survive. Counts are checked before they index a table, and a refusal in
// the middle leaves the values read so far in the record.
void ClearSubLayerPart(H265HrdRecord* hrd) {
    std::memset(hrd->fixed_pic_rate_general_flag, 0, sizeof(hrd->fixed_pic_rate_general_flag));
    std::memset(hrd->fixed_pic_rate_within_cvs_flag, 0,
                sizeof(hrd->fixed_pic_rate_within_cvs_flag));
    std::memset(hrd->elemental_duration_in_tc_minus1, 0,
                sizeof(hrd->elemental_duration_in_tc_minus1));
    std::memset(hrd->low_delay_hrd_flag, 0, sizeof(hrd->low_delay_hrd_flag));
    std::memset(hrd->cpb_cnt_minus1, 0, sizeof(hrd->cpb_cnt_minus1));
    for (H265SubLayerHrd& sub : hrd->sub_layer_hrd)
        sub = H265SubLayerHrd();
}

}  // namespace

HRESULT CRbspBitReader::ParseHrdParameters(H265HrdRecord* hrd, bool commonInfPresentFlag,
                                           unsigned maxNumSubLayersMinus1,
                                           const H265HrdRecord* inheritedCommonInf) {
    // With commonInfPresentFlag 0 the common information is that of the previous
    // hrd_parameters (H.265 7.4.3.1); inheritedCommonInf may be hrd itself.
    static const H265HrdRecord kNoCommonInf;
    // The base is set even when the common information is in the stream: elements behind a nested
    // flag of 0 are skipped below and would otherwise keep the values of an earlier parse.
    CopyH265HrdCommonInfo(
        !commonInfPresentFlag && inheritedCommonInf ? *inheritedCommonInf : kNoCommonInf, hrd);
    ClearSubLayerPart(hrd);
    // The loop below runs up to and including maxNumSubLayersMinus1, so the value itself has to be
    // a valid index.
    if (maxNumSubLayersMinus1 >= kH265HrdSubLayerCapacity)
        return kH265ParseRefused;
    if (commonInfPresentFlag) {
        hrd->nal_hrd_parameters_present_flag = ReadBit();
        hrd->vcl_hrd_parameters_present_flag = ReadBit();
        if (hrd->nal_hrd_parameters_present_flag || hrd->vcl_hrd_parameters_present_flag) {
            hrd->sub_pic_hrd_params_present_flag = ReadBit();
            if (hrd->sub_pic_hrd_params_present_flag) {
                hrd->tick_divisor_minus2 = static_cast<uint8_t>(ReadBits(8));
                hrd->du_cpb_removal_delay_increment_length_minus1 =
                    static_cast<uint8_t>(ReadBits(5));
                hrd->sub_pic_cpb_params_in_pic_timing_sei_flag = ReadBit();
                hrd->dpb_output_delay_du_length_minus1 = static_cast<uint8_t>(ReadBits(5));
            }
            hrd->bit_rate_scale = static_cast<uint8_t>(ReadBits(4));
            hrd->cpb_size_scale = static_cast<uint8_t>(ReadBits(4));
            // This second test of the same flag follows the stream order: cpb_size_du_scale comes
            // after the two scales above. Merging it into the first block would shift every later
            // field.
            if (hrd->sub_pic_hrd_params_present_flag) {
                hrd->cpb_size_du_scale = static_cast<uint8_t>(ReadBits(4));
            }
            hrd->initial_cpb_removal_delay_length_minus1 = static_cast<uint8_t>(ReadBits(5));
            hrd->au_cpb_removal_delay_length_minus1 = static_cast<uint8_t>(ReadBits(5));
            hrd->dpb_output_delay_length_minus1 = static_cast<uint8_t>(ReadBits(5));
        }
    }
    // The sub-layer part is present whatever commonInfPresentFlag says (H.265 E.2.2).
    for (unsigned i = 0; i <= maxNumSubLayersMinus1; i++) {
        hrd->fixed_pic_rate_general_flag[i] = ReadBit();
        if (!hrd->fixed_pic_rate_general_flag[i]) {
            hrd->fixed_pic_rate_within_cvs_flag[i] = ReadBit();
        } else {
            hrd->fixed_pic_rate_within_cvs_flag[i] = 1;  // H.265 E.3.2: inferred
        }
        if (hrd->fixed_pic_rate_within_cvs_flag[i]) {
            hrd->elemental_duration_in_tc_minus1[i] = static_cast<uint32_t>(ReadUe());
        } else {
            hrd->low_delay_hrd_flag[i] = ReadBit();
        }
        // A low-delay sub-layer sends no count here; cpb_cnt_minus1 keeps the cleared 0, which
        // means one CPB entry.
        if (!hrd->low_delay_hrd_flag[i]) {
            // The count is checked in 64 bits before it is narrowed: 256 cast to uint8_t first
            // would become 0 and pass.
            const uint64_t cpb_cnt_minus1 = static_cast<uint64_t>(ReadUe());
            if (cpb_cnt_minus1 >= kH265MaxCpbCnt)
                return kH265ParseRefused;
            hrd->cpb_cnt_minus1[i] = static_cast<uint8_t>(cpb_cnt_minus1);
        }
        if (hrd->nal_hrd_parameters_present_flag) {
            ParseSubLayerHrd(&hrd->sub_layer_hrd[i], hrd->cpb_cnt_minus1[i],
                             hrd->sub_pic_hrd_params_present_flag != 0);
        }
        // With both flags set the stream holds two tables in a row. Both go to the same entry, and
        // ParseSubLayerHrd resets it first, so the VCL values are the ones kept.
        if (hrd->vcl_hrd_parameters_present_flag) {
            ParseSubLayerHrd(&hrd->sub_layer_hrd[i], hrd->cpb_cnt_minus1[i],
                             hrd->sub_pic_hrd_params_present_flag != 0);
        }
    }
    return S_OK;
}

HRESULT CRbspBitReader::ParseSubLayerHrd(H265SubLayerHrd* sub, unsigned cpbCntMinus1,
                                         bool subPicHrdParamsPresentFlag) {
    *sub = H265SubLayerHrd();
    if (cpbCntMinus1 >= kH265MaxCpbCnt)
        return kH265ParseRefused;
    for (unsigned i = 0; i <= cpbCntMinus1; i++) {
        sub->bit_rate_value_minus1[i] = static_cast<uint32_t>(ReadUe());
        sub->cpb_size_value_minus1[i] = static_cast<uint32_t>(ReadUe());
        if (subPicHrdParamsPresentFlag) {
            // The size comes before the rate here, the reverse of the pair above.
            sub->cpb_size_du_value_minus1[i] = static_cast<uint32_t>(ReadUe());
            sub->bit_rate_du_value_minus1[i] = static_cast<uint32_t>(ReadUe());
        }
        sub->cbr_flag[i] = ReadBit();
    }
    return S_OK;
}
