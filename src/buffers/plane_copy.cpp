#include "buffers/plane_copy.h"

#include <cstdint>
#include <cstring>

int CopyPlane(const BYTE* src, int srcStride, BYTE* dst, int dstStride, int rows, int rowBytes) {
    if (!src || !dst || rowBytes < 0)
        return -1;
    if (rows <= 0)
        return 0;
    if (srcStride == dstStride && srcStride == rowBytes) {
        // Rows that follow each other without a gap: one block.
        int64_t total = (int64_t)rows * rowBytes;
        if (total > PTRDIFF_MAX)
            return -1;
        std::memcpy(dst, src, (size_t)total);
        return 0;
    }
    for (int row = 0; row < rows; row++) {
        std::memcpy(dst, src, (size_t)rowBytes);
        // No step past the last row: that address may lie outside both planes.
        if (row + 1 < rows) {
            src += srcStride;
            dst += dstStride;
        }
    }
    return 0;
}
