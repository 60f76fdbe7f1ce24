/*
 * Checks that FillBlackFrame blackens a sample up to its actual data length, not its whole buffer,
 * and gives E_POINTER for a null sample.
 */
#include <gtest/gtest.h>

#include "baseclasses/media_sample.h"
#include "dshowutil/picture/black_frame.h"
#include "../media/format_blocks.h"

namespace {

using dshowutil_test::Bytes;

TEST(BlackFrameSampleTest, FillsTheActualDataOnly) {
    CMediaType mt = dshowutil_test::Type(
        FORMAT_VideoInfo,
        dshowutil_test::Of(dshowutil_test::VideoInfo(2, 2, 16, dshowutil_test::kYuy2)));
    Bytes buffer(8, 0x55);
    CMediaSample sample(nullptr, buffer.data(), (LONG)buffer.size());
    ASSERT_EQ(S_OK, sample.SetActualDataLength(5));
    EXPECT_EQ(S_OK, FillBlackFrame(&mt, &sample));
    // Two whole YUY2 pairs fit in 5 bytes; the odd fifth stays, like the three past the length.
    EXPECT_EQ((Bytes{0x10, 0x80, 0x10, 0x80, 0x55, 0x55, 0x55, 0x55}), buffer);
    EXPECT_EQ(E_POINTER, FillBlackFrame(&mt, nullptr));
}

}  // namespace
