// scaling_list_data (H.265 7.3.4) from a hand-made structure; the coefficients are worked
// out beside it with nextCoef = (nextCoef + scaling_list_delta_coef + 256) % 256.
#include <gtest/gtest.h>

#include <vector>

#include "common/bit_writer.h"
#include "hevc/syntax/h265_parameter_sets.h"

namespace {

using vt_test::BitWriter;

// Writes one scaling_list_data structure with BitWriter, parses it with ParseScalingListData and
// compares the record with values worked out by hand. Three lists are coded explicitly, each with
// a different start value and delta, and the others are coded as predicted, so the parser has to
// switch between both forms without losing its place.
TEST(H265ScalingListData, ExplicitAndPredictedLists) {
    BitWriter w;
    for (unsigned sizeId = 0; sizeId < 4; ++sizeId) {
        // For sizeId 3 the step of 3 leaves matrixId 0 and 3, so 6 + 6 + 6 + 2 = 20 lists are
        // written.
        for (unsigned matrixId = 0; matrixId < 6; matrixId += sizeId == 3 ? 3 : 1) {
            if (sizeId == 0 && matrixId == 0) {
                w.Flag(true);  // 16 deltas of +1 from 8: 9, 10, ..., 24
                for (int i = 0; i < 16; ++i)
                    w.Se(1);
            } else if (sizeId == 2 && matrixId == 1) {
                w.Flag(true);
                w.Se(8);  // scaling_list_dc_coef_minus8: nextCoef 16
                // 64 deltas of -1: 15, 14, ..., 0, then 255, ..., (16 - 64 + 256) % 256 = 208.
                for (int i = 0; i < 64; ++i)
                    w.Se(-1);
            } else if (sizeId == 3 && matrixId == 3) {
                w.Flag(true);
                w.Se(-7);  // nextCoef 1
                for (int i = 0; i < 64; ++i)
                    w.Se(0);
            } else {
                w.Flag(false);
                // The delta counts back to an earlier list of the same size. matrixId 0 has none
                // before it, so 0 is the only value it can take.
                w.Ue(matrixId == 0 ? 0 : 1);  // scaling_list_pred_matrix_id_delta
            }
        }
    }
    // If the parser read one bit too many or too few, the ReadBit after it would probably not
    // return this 1.
    w.Flag(true);  // marker
    const std::vector<uint8_t> bytes = w.Payload();
    CRbspBitReader reader(bytes.data(), bytes.data() + bytes.size());
    H265ScalingListData list;
    ASSERT_EQ(S_OK, reader.ParseScalingListData(&list));
    EXPECT_EQ(1, reader.ReadBit());

    EXPECT_EQ(1, list.scaling_list_pred_mode_flag[0][0]);
    EXPECT_EQ(9, list.coefficients[0][0][0]);
    EXPECT_EQ(24, list.coefficients[0][0][15]);
    EXPECT_EQ(0, list.coefficients[0][0][16]);  // a 4 x 4 list has 16

    EXPECT_EQ(0, list.scaling_list_pred_mode_flag[1][2]);
    EXPECT_EQ(1, list.scaling_list_pred_matrix_id_delta[1][2]);
    EXPECT_EQ(0, list.coefficients[1][2][0]);  // predicted: no coefficients

    // DC values exist only from sizeId 2 up, so the first index is sizeId - 2.
    EXPECT_EQ(8, list.scaling_list_dc_coef_minus8[0][1]);
    EXPECT_EQ(15, list.coefficients[2][1][0]);
    EXPECT_EQ(0, list.coefficients[2][1][15]);
    // Entry i is (15 - i + 256) % 256: entry 15 reaches 0 and entry 16 wraps to 255.
    EXPECT_EQ(255, list.coefficients[2][1][16]);
    EXPECT_EQ(208, list.coefficients[2][1][63]);

    // sizeId 3: matrixId 0 at index 0 (predicted), matrixId 3 at index 1.
    EXPECT_EQ(0, list.scaling_list_pred_mode_flag[3][0]);
    EXPECT_EQ(1, list.scaling_list_pred_mode_flag[3][1]);
    EXPECT_EQ(-7, list.scaling_list_dc_coef_minus8[1][1]);
    EXPECT_EQ(1, list.coefficients[3][1][0]);
    EXPECT_EQ(1, list.coefficients[3][1][63]);
}

}  // namespace
