#include "dshowutil/picture/square_pixel.h"

#include "dshowutil/media/video_format.h"
#include "platform/dshow_guids.h"

namespace {

// x * a == y * b for 32-bit unsigned x, y and |a|, |b| <= 2^32. Each product's
// magnitude stays below 2^64, so sign and magnitude are compared apart.
bool ProductsEqual(DWORD x, int64_t a, DWORD y, int64_t b) {
    int signA = (x == 0 || a == 0) ? 0 : (a < 0 ? -1 : 1);
    int signB = (y == 0 || b == 0) ? 0 : (b < 0 ? -1 : 1);
    if (signA != signB) {
        return false;
    }
    uint64_t magnitudeA = (uint64_t)x * (uint64_t)(a < 0 ? -a : a);
    uint64_t magnitudeB = (uint64_t)y * (uint64_t)(b < 0 ? -b : b);
    return magnitudeA == magnitudeB;
}

bool IsAspectCarrying(const GUID& formattype) {
    return formattype == FORMAT_VideoInfo2 || formattype == FORMAT_MPEG2Video;
}

}  // namespace

BOOL IsSquarePixelHeader(const VIDEOINFOHEADER2* block) {
    int64_t width = (int64_t)block->rcTarget.right - block->rcTarget.left;
    if (width == 0) {
        width = block->bmiHeader.biWidth;
    }
    int64_t height = (int64_t)block->rcTarget.bottom - block->rcTarget.top;
    if (height == 0) {
        height = AbsLong(block->bmiHeader.biHeight);
    }
    return ProductsEqual(block->dwPictAspectRatioX, height, block->dwPictAspectRatioY, width);
}

BOOL IsVideoInfo2SquarePixel(const AM_MEDIA_TYPE* mt) {
    if (!IsAspectCarrying(mt->formattype) || mt->cbFormat < kVideoInfo2Size ||
        mt->pbFormat == nullptr) {
        return FALSE;
    }
    return IsSquarePixelHeader(reinterpret_cast<const VIDEOINFOHEADER2*>(mt->pbFormat));
}

BOOL IsSquarePixelFormat(const AM_MEDIA_TYPE* mt) {
    if (mt->formattype == FORMAT_VideoInfo) {
        return TRUE;
    }
    return IsVideoInfo2SquarePixel(mt);
}
