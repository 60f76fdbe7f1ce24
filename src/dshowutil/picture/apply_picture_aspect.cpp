/*
 * Carries the display settings of a VIDEOINFOHEADER2 source over to another video type, in one of
 * two ways. A destination that has aspect fields receives the flags and the aspect terms; one
 * without them has its picture size enlarged instead, so that square pixels show the same shape.
 * ApplyPictureAspect makes all checks on types, blocks and aspect terms first, and the two helpers
 * rely on them. Nothing in the destination is written until the last check that can fail has
 * passed.
 */
#include "dshowutil/picture/apply_picture_aspect.h"

#include "dshowutil/picture/color_space.h"
#include "dshowutil/picture/picture_geometry.h"
#include "dshowutil/picture/square_pixel.h"
#include "dshowutil/media/video_format.h"
#include "dshowutil/media/video_info_convert.h"

namespace {

bool IsHeaderFirst(const GUID& formattype) {
    const VideoFormatLayout* layout = FindVideoFormatLayout(formattype);
    return layout != nullptr && !layout->carriesAspect;
}

// A source value one above the destination's size stands for that size.
DWORD AspectTerm(DWORD source, int64_t size) {
    // With a size of 720, a source term of 721 becomes 720, while 722 stays 722. The 64-bit sum
    // keeps size + 1 from overflowing at the largest 32-bit size.
    return (int64_t)source == size + 1 ? (DWORD)size : source;
}

void ApplyToVideoInfo2(VIDEOINFOHEADER2* dst, const VIDEOINFOHEADER2* src) {
    dst->dwInterlaceFlags = src->dwInterlaceFlags;
    dst->dwCopyProtectFlags = src->dwCopyProtectFlags;
    // For a square-pixel source the destination keeps its own aspect terms; the flags are copied
    // either way.
    if (!IsSquarePixelHeader(src)) {
        dst->dwPictAspectRatioX = AspectTerm(src->dwPictAspectRatioX, dst->bmiHeader.biWidth);
        dst->dwPictAspectRatioY =
            AspectTerm(src->dwPictAspectRatioY, AbsLong(dst->bmiHeader.biHeight));
    }
    dst->dwControlFlags = src->dwControlFlags;
    dst->dwReserved2 = src->dwReserved2;
}

HRESULT ApplyToVideoInfo(AM_MEDIA_TYPE* dst, const VIDEOINFOHEADER2* src) {
    int64_t srcHeight = AbsLong(src->bmiHeader.biHeight);
    int w, h;
    ClipRectSize(&src->rcTarget, src->bmiHeader.biWidth,
                 srcHeight > 0x7FFFFFFF ? 0x7FFFFFFF : (int)srcHeight, &w, &h);
    // Only one side grows: 720 x 576 at 16:9 becomes 1024 x 576, and 720 x 480 at 4:3 becomes 720
    // x 540.
    ExpandToAspectRatio(&w, &h, (int)src->dwPictAspectRatioX, (int)src->dwPictAspectRatioY);
    if (w == src->bmiHeader.biWidth && h == src->bmiHeader.biHeight) {
        return S_OK;
    }
    // An aspect that overflows gives MulDiv's -1, and a hostile source a size of 0 or
    // less: neither is a picture (a negative height would pass for a top-down one).
    if (w <= 0 || h <= 0) {
        return E_INVALIDARG;
    }
    int alignedWidth, alignedHeight, stride;
    DWORD size = 0;
    WORD bitCount;
    DWORD compression;
    // The results go into locals, so a failure here still leaves the destination as it was.
    HRESULT hr = AlignAndComputeFormat((unsigned)SubtypeToColorSpace(dst), w, h,
                                       IsSquarePixelHeader(src), &alignedWidth, &alignedHeight,
                                       &stride, &size, &bitCount, &compression);
    if (FAILED(hr)) {
        return hr;
    }
    VIDEOINFOHEADER* v = reinterpret_cast<VIDEOINFOHEADER*>(dst->pbFormat);
    v->bmiHeader.biSizeImage = size;
    v->bmiHeader.biWidth = alignedWidth;
    // The sign comes from the destination's old height, which keeps its line order: bottom-up
    // stays positive, and 0 or less becomes top-down.
    v->bmiHeader.biHeight = v->bmiHeader.biHeight > 0 ? alignedHeight : -alignedHeight;
    // The rectangles take the size before alignment, so columns and lines added by aligning stay
    // outside the picture.
    v->rcSource.right = w;
    v->rcTarget.right = w;
    v->rcSource.bottom = h;
    v->rcTarget.bottom = h;
    dst->lSampleSize = size;
    return S_OK;
}

}  // namespace

HRESULT ApplyPictureAspect(AM_MEDIA_TYPE* dst, const AM_MEDIA_TYPE* src) {
    if (dst == nullptr || src == nullptr) {
        return E_POINTER;
    }
    if (src->formattype != FORMAT_VideoInfo2) {
        return E_UNEXPECTED;
    }
    if (src->pbFormat == nullptr) {
        return E_POINTER;
    }
    if (src->cbFormat < kVideoInfo2Size) {
        return E_UNEXPECTED;
    }
    bool toVideoInfo2 = dst->formattype == FORMAT_VideoInfo2;
    if (!toVideoInfo2 && !IsHeaderFirst(dst->formattype)) {
        return E_INVALIDARG;
    }
    if (dst->pbFormat == nullptr) {
        return E_POINTER;
    }
    if (dst->cbFormat < (toVideoInfo2 ? kVideoInfo2Size : kVideoInfoSize)) {
        return E_INVALIDARG;
    }
    const VIDEOINFOHEADER2* s = reinterpret_cast<const VIDEOINFOHEADER2*>(src->pbFormat);
    // Either term can become the divisor in ExpandToAspectRatio, so both must be nonzero before
    // going on. The flags are not copied in this case either.
    if (s->dwPictAspectRatioX == 0 || s->dwPictAspectRatioY == 0) {
        return S_OK;  // no aspect to carry
    }
    if (toVideoInfo2) {
        ApplyToVideoInfo2(reinterpret_cast<VIDEOINFOHEADER2*>(dst->pbFormat), s);
        return S_OK;
    }
    return ApplyToVideoInfo(dst, s);
}
