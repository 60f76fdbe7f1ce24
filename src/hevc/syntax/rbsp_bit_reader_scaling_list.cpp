// CRbspBitReader::ParseScalingListData: scaling_list_data, H.265 7.3.4.
#include "hevc/syntax/h265_scaling_list.h"
#include "hevc/syntax/rbsp_bit_reader.h"

// Walks the lists in coded order and stores what the bitstream holds: a prediction flag, then
// either a reference delta or explicit coefficients. A predicted list writes nothing to
// coefficients, so whoever uses the record must resolve the prediction. Explicit coefficients are
// indexed by their coded position i, not by row and column.
HRESULT CRbspBitReader::ParseScalingListData(H265ScalingListData* list) {
    for (unsigned sizeId = 0; sizeId < kH265ScalingListSizeIds; sizeId++) {
        // For sizeId 3 only matrixId 0 and 3 are coded; they are kept at index 0 and 1.
        const unsigned step = sizeId == 3 ? 3 : 1;
        for (unsigned matrixId = 0; matrixId < kH265ScalingListMatrices; matrixId += step) {
            const unsigned m = matrixId / step;
            list->scaling_list_pred_mode_flag[sizeId][m] = ReadBit();
            if (!list->scaling_list_pred_mode_flag[sizeId][m]) {
                list->scaling_list_pred_matrix_id_delta[sizeId][m] = static_cast<uint8_t>(ReadUe());
            } else {
                int nextCoef = 8;
                // The power of two gives 16, 64, 256 and 1024 for sizeId 0 to 3, and the cap then
                // limits the larger sizes.
                const unsigned coefNum = kH265ScalingListMaxCoefs < (1u << (4 + (sizeId << 1)))
                                             ? kH265ScalingListMaxCoefs
                                             : (1u << (4 + (sizeId << 1)));
                if (sizeId > 1) {
                    list->scaling_list_dc_coef_minus8[sizeId - 2][m] =
                        static_cast<int16_t>(ReadSe());
                    nextCoef = list->scaling_list_dc_coef_minus8[sizeId - 2][m] + 8;
                }
                for (unsigned i = 0; i < coefNum; i++) {
                    const int8_t scaling_list_delta_coef = static_cast<int8_t>(ReadSe());
                    // Adding 256 before the remainder wraps negative sums: 8 with a delta of -10
                    // gives 254.
                    nextCoef = (nextCoef + scaling_list_delta_coef + 256) % 256;
                    list->coefficients[sizeId][m][i] = static_cast<int16_t>(nextCoef);
                }
            }
        }
    }
    return S_OK;
}
