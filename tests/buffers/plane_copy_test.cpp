// CopyPlane over small planes whose expected bytes are written out by hand. The source
// holds 0x00.. upward; the target starts filled with 0xEE, so untouched bytes show.
#include <gtest/gtest.h>

#include <vector>

#include "buffers/plane_copy.h"

namespace {

constexpr BYTE kUntouched = 0xEE;
constexpr BYTE E = kUntouched;

std::vector<BYTE> Counting(int n) {
    std::vector<BYTE> v(n);
    for (int i = 0; i < n; i++)
        v[i] = static_cast<BYTE>(i);
    return v;
}

}  // namespace

TEST(PlaneCopy, CopiesRowsAndLeavesTheGaps) {
    struct Case {
        const char* name;
        int srcStride;
        int dstStride;
        int rows;
        int rowBytes;
        std::vector<BYTE> expected;  // the 12-byte target afterwards
    };
    const Case kCases[] = {
        {"equal strides and row length: one block of 3 x 4",
         4,
         4,
         3,
         4,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"row shorter than the strides", 4, 4, 3, 2, {0, 1, E, E, 4, 5, E, E, 8, 9, E, E}},
        {"narrower target", 4, 3, 3, 2, {0, 1, E, 4, 5, E, 8, 9, E, E, E, E}},
        {"wider target", 3, 4, 3, 3, {0, 1, 2, E, 3, 4, 5, E, 6, 7, 8, E}},
        {"no rows", 4, 4, 0, 4, {E, E, E, E, E, E, E, E, E, E, E, E}},
        {"negative rows", 4, 4, -2, 4, {E, E, E, E, E, E, E, E, E, E, E, E}},
        {"empty rows", 4, 4, 3, 0, {E, E, E, E, E, E, E, E, E, E, E, E}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> src = Counting(12);
        std::vector<BYTE> dst(12, kUntouched);
        EXPECT_EQ(CopyPlane(src.data(), c.srcStride, dst.data(), c.dstStride, c.rows, c.rowBytes),
                  0);
        EXPECT_EQ(dst, c.expected);
    }
}

TEST(PlaneCopy, NegativeStridesWalkUpwards) {
    // A bottom-up source: start at its last row (offset 8) and step back 4 bytes.
    std::vector<BYTE> src = Counting(12);
    std::vector<BYTE> dst(12, kUntouched);
    ASSERT_EQ(CopyPlane(src.data() + 8, -4, dst.data(), 4, 3, 3), 0);
    EXPECT_EQ(dst, (std::vector<BYTE>{8, 9, 10, E, 4, 5, 6, E, 0, 1, 2, E}));

    std::vector<BYTE> flipped(12, kUntouched);
    ASSERT_EQ(CopyPlane(src.data(), 4, flipped.data() + 8, -4, 3, 4), 0);
    EXPECT_EQ(flipped, (std::vector<BYTE>{8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3}));
}

TEST(PlaneCopy, RefusesMissingPlanesAndNegativeRowLength) {
    std::vector<BYTE> src = Counting(12);
    std::vector<BYTE> dst(12, kUntouched);
    const std::vector<BYTE> untouched(12, kUntouched);
    EXPECT_EQ(CopyPlane(nullptr, 4, dst.data(), 4, 3, 4), -1);
    EXPECT_EQ(CopyPlane(src.data(), 4, nullptr, 4, 3, 4), -1);
    EXPECT_EQ(CopyPlane(src.data(), 4, dst.data(), 4, 3, -1), -1);
    // Equal negative strides and row length would otherwise be one negative-sized block.
    EXPECT_EQ(CopyPlane(src.data() + 8, -4, dst.data() + 8, -4, 3, -4), -1);
    EXPECT_EQ(dst, untouched);
}
