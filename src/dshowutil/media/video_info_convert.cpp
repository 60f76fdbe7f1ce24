#include "dshowutil/media/video_info_convert.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "buffers/buffer.h"
#include "dshowutil/picture/palette.h"
#include "dshowutil/media/video_format.h"
#include "platform/dshow_guids.h"

namespace {

// The bytes by which a VIDEOINFOHEADER2 block is longer than its VIDEOINFOHEADER form.
constexpr ULONG kVideoInfo2Extra = kVideoInfo2HeaderOffset - kVideoInfoHeaderOffset;  // 24

// What a conversion writes, decided before anything changes.
struct VideoInfoPlan {
    ULONG length;         // of the new block
    BOOL withTrailing;    // the VIDEOINFOHEADER2 trailing data follows the header
    ULONG sequenceBytes;  // MPEG2VIDEOINFO bytes from 132 on, appended behind the header
    bool mpeg2;
};

bool SourceHeaderFits(const VIDEOINFOHEADER2* src, ULONG srcSize) {
    DWORD biSize = src->bmiHeader.biSize;
    return biSize >= kBitmapHeaderSize && (uint64_t)kVideoInfo2HeaderOffset + biSize <= srcSize;
}

bool FillFits(ULONG dstSize, const VIDEOINFOHEADER2* src, ULONG srcSize, BOOL withTrailing) {
    if (srcSize < kVideoInfo2Size || dstSize < kVideoInfoSize || !SourceHeaderFits(src, srcSize)) {
        return false;
    }
    if (!withTrailing) {
        return true;
    }
    uint64_t trailing = VideoInfo2TrailingBytes(&src->bmiHeader);
    return kVideoInfo2Size + trailing <= srcSize && kVideoInfoSize + trailing <= dstSize;
}

// The picture size after the aspect correction (none when it is off or the aspect has a
// zero term). False when the correction gives no picture: the expansion only enlarges,
// so a size that shrank or changed sign comes from an aspect that overflows (MulDiv's
// -1) or that is no positive number.
bool CorrectedSize(const VIDEOINFOHEADER2* src, BOOL correctAspect, int* width, int* height) {
    *width = src->bmiHeader.biWidth;
    *height = src->bmiHeader.biHeight;
    if (!correctAspect || src->dwPictAspectRatioX == 0 || src->dwPictAspectRatioY == 0) {
        return true;
    }
    ExpandToAspectRatio(width, height, (int)src->dwPictAspectRatioX, (int)src->dwPictAspectRatioY);
    const int64_t before = src->bmiHeader.biHeight;
    const int64_t after = *height;
    return *width >= src->bmiHeader.biWidth && *width > 0 && after != 0 &&
           (after < 0 ? -after : after) >= (before < 0 ? -before : before) &&
           (before == 0 || (after < 0) == (before < 0));
}

// block: a VIDEOINFOHEADER2 (mpeg2 false, at least 112 bytes) or MPEG2VIDEOINFO (at
// least 132 bytes).
HRESULT PlanVideoInfo(const BYTE* block, ULONG size, bool mpeg2, BOOL correctAspect,
                      VideoInfoPlan* plan) {
    const VIDEOINFOHEADER2* src = reinterpret_cast<const VIDEOINFOHEADER2*>(block);
    int width, height;
    if (!CorrectedSize(src, correctAspect, &width, &height)) {
        return VFW_E_INVALID_MEDIA_TYPE;
    }
    if (!mpeg2) {
        plan->length = size - kVideoInfo2Extra;
        plan->withTrailing = size > kVideoInfo2Size;
        plan->sequenceBytes = 0;
        plan->mpeg2 = false;
        if (!FillFits(plan->length, src, size, plan->withTrailing)) {
            return VFW_E_INVALID_MEDIA_TYPE;
        }
        return S_OK;
    }
    plan->sequenceBytes = size - kMpeg2SequenceHeaderOffset;
    plan->mpeg2 = true;
    plan->length = plan->sequenceBytes + kVideoInfoSize;
    plan->withTrailing = FALSE;
    // The header is read as the 40 bytes the layout gives it: the MPEG-2 fields follow
    // it at byte 112, so a larger biSize (commonly 40 plus the codec data) names no
    // bytes of its own. It must still fit the block.
    if (!SourceHeaderFits(src, size)) {
        return VFW_E_INVALID_MEDIA_TYPE;
    }
    return S_OK;
}

void WriteVideoInfo(BYTE* dst, ULONG dstSize, const BYTE* src, ULONG srcSize,
                    const VideoInfoPlan& plan, BOOL correctAspect) {
    VIDEOINFOHEADER* vih = reinterpret_cast<VIDEOINFOHEADER*>(dst);
    FillVideoInfoFromVideoInfo2(vih, dstSize, reinterpret_cast<const VIDEOINFOHEADER2*>(src),
                                srcSize, correctAspect, plan.withTrailing);
    if (plan.sequenceBytes > 0) {
        std::memcpy(dst + kVideoInfoSize, src + kMpeg2SequenceHeaderOffset, plan.sequenceBytes);
    }
    if (plan.mpeg2) {
        // The area from byte 132 on becomes the extension of a 40-byte header.
        vih->bmiHeader.biSize = kBitmapHeaderSize + plan.sequenceBytes;
    }
}

// FORMAT_VideoInfo2 or FORMAT_MPEG2Video, with the minimum block that the conversion
// reads; false for other format types.
bool ConvertibleFormat(const GUID& formattype, bool* mpeg2, ULONG* minimum) {
    if (formattype == FORMAT_VideoInfo2) {
        *mpeg2 = false;
        *minimum = kVideoInfo2Size;
        return true;
    }
    if (formattype == FORMAT_MPEG2Video) {
        *mpeg2 = true;
        *minimum = kMpeg2SequenceHeaderOffset;
        return true;
    }
    return false;
}

}  // namespace

uint64_t VideoInfo2TrailingBytes(const BITMAPINFOHEADER* header) {
    if (HasPaletteTail(header)) {
        return (uint64_t)kPaletteEntrySize * GetPaletteEntryCount(header);
    }
    if (header->biCompression == BI_BITFIELDS) {
        return kBitMasksSize;
    }
    if (header->biSize > kBitmapHeaderSize) {
        return header->biSize - kBitmapHeaderSize;
    }
    return 0;
}

BOOL FillVideoInfoFromVideoInfo2(VIDEOINFOHEADER* dst, ULONG dstSize, const VIDEOINFOHEADER2* src,
                                 ULONG srcSize, BOOL correctAspect, BOOL withTrailing) {
    if (!FillFits(dstSize, src, srcSize, withTrailing)) {
        return FALSE;
    }
    int width, height;
    if (!CorrectedSize(src, correctAspect, &width, &height)) {
        return FALSE;
    }
    const bool correct =
        correctAspect && src->dwPictAspectRatioX != 0 && src->dwPictAspectRatioY != 0;
    dst->rcSource = src->rcSource;
    dst->rcTarget = src->rcTarget;
    dst->dwBitRate = src->dwBitRate;
    dst->dwBitErrorRate = src->dwBitErrorRate;
    dst->AvgTimePerFrame = src->AvgTimePerFrame;
    std::memcpy(&dst->bmiHeader, &src->bmiHeader, kBitmapHeaderSize);
    if (correct) {
        dst->bmiHeader.biWidth = width;
        dst->bmiHeader.biHeight = height;
        dst->bmiHeader.biSizeImage = GetBitmapSize(&dst->bmiHeader);
        dst->rcSource = RECT{0, 0, 0, 0};
        dst->rcTarget = RECT{0, 0, 0, 0};
    }
    if (withTrailing) {
        std::memcpy((BYTE*)dst + kVideoInfoSize, (const BYTE*)src + kVideoInfo2Size,
                    (size_t)VideoInfo2TrailingBytes(&src->bmiHeader));
    }
    return TRUE;
}

void ExpandToAspectRatio(int* width, int* height, int aspectX, int aspectY) {
    int absHeight = *height == INT_MIN ? INT_MAX : (*height < 0 ? -*height : *height);
    int expandedWidth = MulDiv(absHeight, aspectX, aspectY);
    if (expandedWidth >= *width) {
        *width = expandedWidth;
        return;
    }
    int expandedHeight = MulDiv(*width, aspectY, aspectX);
    if (*height > 0) {
        *height = expandedHeight;
    } else {
        *height = expandedHeight == INT_MIN ? INT_MAX : -expandedHeight;
    }
}

HRESULT ConvertToVideoInfo(CMediaType* mt, BOOL correctAspect) {
    if (mt->formattype == FORMAT_VideoInfo) {
        return S_OK;
    }
    if (mt->formattype == FORMAT_VGRYVideoInfo) {
        mt->formattype = FORMAT_VideoInfo;
        return S_OK;
    }
    bool mpeg2;
    ULONG minimum;
    if (!ConvertibleFormat(mt->formattype, &mpeg2, &minimum)) {
        return E_INVALIDARG;
    }
    if (mt->cbFormat < minimum) {
        return VFW_E_INVALID_MEDIA_TYPE;
    }
    if (mt->pbFormat == nullptr) {
        return E_POINTER;
    }
    VideoInfoPlan plan;
    HRESULT hr = PlanVideoInfo(mt->pbFormat, mt->cbFormat, mpeg2, correctAspect, &plan);
    if (FAILED(hr)) {
        return hr;
    }
    CBuffer copy;
    hr = copy.Assign(mt->pbFormat, (int)mt->cbFormat);
    if (FAILED(hr)) {
        return hr;
    }
    // Out of memory the old, longer block stays, and the result goes into it.
    mt->ReallocFormatBuffer(plan.length);
    WriteVideoInfo(mt->pbFormat, mt->cbFormat, copy.m_pData, (ULONG)copy.m_nSize, plan,
                   correctAspect);
    mt->formattype = FORMAT_VideoInfo;
    return S_OK;
}

HRESULT ConvertToVideoInfoCopy(const AM_MEDIA_TYPE* src, CMediaType* dst, BOOL correctAspect) {
    if (src == dst) {
        return ConvertToVideoInfo(dst, correctAspect);
    }
    HRESULT hr = dst->Set(*src);
    if (FAILED(hr)) {
        return hr;
    }
    if (src->formattype == FORMAT_VideoInfo) {
        return S_OK;
    }
    if (src->formattype == FORMAT_VGRYVideoInfo) {
        dst->formattype = FORMAT_VideoInfo;
        return S_OK;
    }
    bool mpeg2;
    ULONG minimum;
    if (!ConvertibleFormat(src->formattype, &mpeg2, &minimum)) {
        return E_INVALIDARG;
    }
    if (src->pbFormat == nullptr || src->cbFormat == 0) {
        return E_POINTER;
    }
    if (src->cbFormat < minimum) {
        return VFW_E_INVALID_MEDIA_TYPE;
    }
    VideoInfoPlan plan;
    hr = PlanVideoInfo(src->pbFormat, src->cbFormat, mpeg2, correctAspect, &plan);
    if (FAILED(hr)) {
        return hr;
    }
    // Out of memory the copy of the source block stays, and the result goes into it.
    // A new block starts as the source's first bytes, as the in-place conversion
    // leaves them, so that no byte of it is left unset.
    BYTE* block = dst->AllocFormatBuffer(plan.length);
    if (block != nullptr) {
        std::memcpy(block, src->pbFormat,
                    plan.length < src->cbFormat ? plan.length : src->cbFormat);
    }
    WriteVideoInfo(dst->pbFormat, dst->cbFormat, src->pbFormat, src->cbFormat, plan, correctAspect);
    dst->formattype = FORMAT_VideoInfo;
    return S_OK;
}
