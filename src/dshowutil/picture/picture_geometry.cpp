/*
 * Reads picture size, aspect, rectangles and stride out of a video format block.
 * GetVideoSizeAndAspect is the base for the aspect, orientation and image-size queries and finds
 * the header through FindVideoFormatLayout. GetFrameGeometry and HasCropping go through
 * ReadFrameBlock instead, as they also need the rectangles. GetRectFrameGeometry combines a
 * clipped rectangle with the stride of the whole picture.
 */
#include "dshowutil/picture/picture_geometry.h"

#include <climits>

#include "buffers/aspect.h"
#include "dshowutil/picture/color_space.h"
#include "dshowutil/media/video_format.h"

namespace {

// The rectangles and header of a block that holds its whole layout, or FALSE.
struct FrameBlock {
    // All three point into the media type's format block and are good only as long as that block
    // is.
    const RECT* rcSource;
    const RECT* rcTarget;
    const BITMAPINFOHEADER* header;
};

bool ReadFrameBlock(const AM_MEDIA_TYPE* mt, FrameBlock* out) {
    ULONG minSize;
    ULONG headerOffset = kVideoInfoHeaderOffset;
    if (mt->formattype == FORMAT_VideoInfo) {
        minSize = kVideoInfoSize;
    } else if (mt->formattype == FORMAT_VGRYVideoInfo) {
        minSize = kGreyVideoInfoMinSize;
    } else if (mt->formattype == FORMAT_VideoInfo2) {
        minSize = kVideoInfo2Size;
        headerOffset = kVideoInfo2HeaderOffset;
    } else if (mt->formattype == FORMAT_MPEG2Video) {
        minSize = kMpeg2VideoInfoSize;
        headerOffset = kVideoInfo2HeaderOffset;
    } else {
        return false;
    }
    if (mt->pbFormat == nullptr || mt->cbFormat < minSize) {
        return false;
    }
    // Relies on the four accepted layouts beginning with the same two rectangles, so one cast
    // serves them all. The header's place differs and comes from headerOffset.
    const VIDEOINFOHEADER* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt->pbFormat);
    out->rcSource = &vih->rcSource;
    out->rcTarget = &vih->rcTarget;
    out->header = reinterpret_cast<const BITMAPINFOHEADER*>(mt->pbFormat + headerOffset);
    return true;
}

int ClampToInt(int64_t v) {
    // Cuts off the top only, which is enough for the magnitudes passed here: 2^31, from a LONG_MIN
    // height, becomes INT_MAX.
    return v > INT_MAX ? INT_MAX : (int)v;
}

// The colour-space code whose stride rule a compression follows.
unsigned StrideRuleOf(DWORD compression, BOOL* planar) {
    *planar = FALSE;
    if (compression == VtFourcc('P', '0', '1', '0')) {
        *planar = TRUE;
        return VCS_P010;
    }
    if (compression == VtFourcc('Y', 'V', '1', '2') ||
        compression == VtFourcc('I', '4', '2', '0') ||
        compression == VtFourcc('N', 'V', '1', '2') ||
        compression == VtFourcc('I', 'Y', 'U', 'V') ||
        compression == VtFourcc('Y', 'V', 'U', '9')) {
        *planar = TRUE;
        // One code stands for all five because their strides agree, one byte per luma sample. The
        // result is a stride rule, not the picture's format.
        return VCS_YV12;
    }
    if (compression == VtFourcc('V', '2', '1', '0') ||
        compression == VtFourcc('v', '2', '1', '0')) {
        return VCS_V210;
    }
    return VCS_RGB32;  // bits per pixel rounded up to whole DWORDs
}

// The bottom is compared with the height's magnitude, so a top-down header of -480 matches a
// bottom of 480.
bool IsWholePicture(const RECT& r, const BITMAPINFOHEADER* h) {
    return r.left == 0 && r.top == 0 && r.right == h->biWidth &&
           (int64_t)r.bottom == AbsLong(h->biHeight);
}

}  // namespace

// The height keeps its sign, negative for a top-down picture, and so does aspectY when it is taken
// from the size. Callers that need a magnitude take it themselves.
HRESULT GetVideoSizeAndAspect(const AM_MEDIA_TYPE* mt, int* width, int* height, int* aspectX,
                              int* aspectY) {
    if (mt == nullptr || width == nullptr || height == nullptr || aspectX == nullptr ||
        aspectY == nullptr) {
        return E_POINTER;
    }
    // Tested before the format type, so an empty block gives E_UNEXPECTED even for an unknown
    // type.
    if (mt->cbFormat == 0) {
        return E_UNEXPECTED;
    }
    const VideoFormatLayout* layout = FindVideoFormatLayout(mt->formattype);
    if (layout == nullptr) {
        return E_INVALIDARG;
    }
    if (mt->pbFormat == nullptr || mt->cbFormat < layout->bitmapHeaderMinSize) {
        return E_UNEXPECTED;
    }
    const BITMAPINFOHEADER* h =
        reinterpret_cast<const BITMAPINFOHEADER*>(mt->pbFormat + layout->headerOffset);
    *width = h->biWidth;
    *height = h->biHeight;
    if (layout->carriesAspect) {
        const VIDEOINFOHEADER2* v2 = reinterpret_cast<const VIDEOINFOHEADER2*>(mt->pbFormat);
        *aspectX = (int)v2->dwPictAspectRatioX;
        *aspectY = (int)v2->dwPictAspectRatioY;
    } else {
        *aspectX = h->biWidth;
        *aspectY = h->biHeight;
    }
    return S_OK;
}

HRESULT GetSampleAspectRatio(const AM_MEDIA_TYPE* mt, int* sarX, int* sarY) {
    if (sarX == nullptr || sarY == nullptr) {
        return E_POINTER;
    }
    int width, height, aspectX, aspectY;
    HRESULT hr = GetVideoSizeAndAspect(mt, &width, &height, &aspectX, &aspectY);
    if (FAILED(hr)) {
        return hr;
    }
    SarFromSizes(sarX, sarY, width, height, aspectX, aspectY);
    return S_OK;
}

BOOL IsBottomUpRgb(const AM_MEDIA_TYPE* mt) {
    int width, height, aspectX, aspectY;
    return IsRgbSubtype(mt) &&
           SUCCEEDED(GetVideoSizeAndAspect(mt, &width, &height, &aspectX, &aspectY)) && height > 0;
}

HRESULT GetAlignedImageSize(const AM_MEDIA_TYPE* mt, DWORD* size) {
    if (size == nullptr) {
        return E_POINTER;
    }
    int width, height, aspectX, aspectY;
    HRESULT hr = GetVideoSizeAndAspect(mt, &width, &height, &aspectX, &aspectY);
    if (FAILED(hr)) {
        return hr;
    }
    int code = SubtypeToColorSpace(mt);
    if (code == VCS_NONE) {
        return VFW_E_INVALID_MEDIA_TYPE;
    }
    int alignedWidth, alignedHeight, stride;
    WORD bitCount;
    DWORD compression;
    // The magnitude goes in because AlignAndComputeFormat refuses a negative height for the
    // non-RGB codes. The aligned sizes and the stride only fill its required outputs and are
    // dropped.
    return AlignAndComputeFormat((unsigned)code, width, ClampToInt(AbsLong(height)), TRUE,
                                 &alignedWidth, &alignedHeight, &stride, size, &bitCount,
                                 &compression);
}

BOOL IsEmptyRect(const RECT* rect) {
    return rect == nullptr || rect->right <= rect->left || rect->bottom <= rect->top;
}

// Only the size is clipped, not the position: a rectangle from 100 to 900 in a picture 640 wide
// still gives 640.
void ClipRectSize(const RECT* rect, int maxWidth, int maxHeight, int* width, int* height) {
    if (IsEmptyRect(rect)) {
        *width = maxWidth;
        *height = maxHeight;
        return;
    }
    // Not empty: right > left and bottom > top, so the differences are positive.
    int64_t w = (int64_t)rect->right - rect->left;
    int64_t h = (int64_t)rect->bottom - rect->top;
    *width = (int)(w < maxWidth ? w : maxWidth);
    *height = (int)(h < maxHeight ? h : maxHeight);
}

// Width and height come from the rectangle, stride and rows from the whole picture: a 640 x 480
// target in a 720 x 576 RGB32 picture gives 640, 480, 2880 and 576.
void GetRectFrameGeometry(const RECT* rect, const BITMAPINFOHEADER* header, int* width, int* height,
                          int* stride, int* rows) {
    int w = header->biWidth;
    int h = ClampToInt(AbsLong(header->biHeight));
    ClipRectSize(rect, w, h, width, height);
    BOOL planar;
    unsigned rule = StrideRuleOf(header->biCompression, &planar);
    *stride = ComputeStride(rule, w, header->biBitCount, planar);
    *rows = h;
}

HRESULT GetFrameGeometry(const AM_MEDIA_TYPE* mt, int* width, int* height, int* stride, int* rows) {
    if (mt == nullptr || width == nullptr || height == nullptr || stride == nullptr ||
        rows == nullptr) {
        return E_POINTER;
    }
    FrameBlock block;
    if (!ReadFrameBlock(mt, &block)) {
        return E_INVALIDARG;
    }
    GetRectFrameGeometry(block.rcTarget, block.header, width, height, stride, rows);
    return S_OK;
}

BOOL HasCropping(const AM_MEDIA_TYPE* mt, RECT* rcSource, RECT* rcTarget) {
    const RECT empty = {0, 0, 0, 0};
    FrameBlock block;
    bool readable = mt != nullptr && ReadFrameBlock(mt, &block);
    // The outputs are filled before the early return, so an unreadable type gives the caller empty
    // rectangles, not stale ones.
    if (rcSource != nullptr) {
        *rcSource = readable ? *block.rcSource : empty;
    }
    if (rcTarget != nullptr) {
        *rcTarget = readable ? *block.rcTarget : empty;
    }
    if (!readable) {
        return FALSE;
    }
    const RECT& s = *block.rcSource;
    const RECT& t = *block.rcTarget;
    // An empty rectangle means no cropping. One that is shifted or larger than the picture does
    // count, since only an exact match is whole.
    return (!IsEmptyRect(&s) && !IsWholePicture(s, block.header)) ||
           (!IsEmptyRect(&t) && !IsWholePicture(t, block.header));
}
