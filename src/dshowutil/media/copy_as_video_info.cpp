/*
 * Rewrites a media type's format block in VIDEOINFOHEADER layout. CopyAsVideoInfo replaces the
 * destination's contents, copies a block already in that layout, and for the two longer layouts
 * allocates a shorter block and fills everything behind the prefix from the source.
 * CopyVideoInfo2ToVideoInfo then supplies the prefix, checking every size before it writes.
 */
#include "dshowutil/media/copy_as_video_info.h"

#include <cstring>

#include "dshowutil/picture/palette.h"
#include "dshowutil/media/video_format.h"
#include "platform/dshow_guids.h"

BOOL CopyVideoInfo2ToVideoInfo(VIDEOINFOHEADER* dst, ULONG dstSize, const VIDEOINFOHEADER2* src,
                               ULONG srcSize, BOOL withPalette) {
    if (srcSize < kVideoInfo2Size) {
        return FALSE;
    }
    const BITMAPINFOHEADER& header = src->bmiHeader;
    // 64 bits keep the sums below from wrapping: in 32 bits a biSize of 0xFFFFFFFF plus the offset
    // 72 would come out as 71 and pass.
    uint64_t copyBytes = header.biSize;
    if (copyBytes < kBitmapHeaderSize) {
        return FALSE;
    }
    if (withPalette && header.biPlanes == 1 && HasPaletteTail(&header)) {
        copyBytes += (uint64_t)kPaletteEntrySize * GetPaletteEntryCount(&header);
    }
    // With a 256-entry palette copyBytes is 40 + 1024 = 1064, so the source needs 1136 bytes and
    // the destination 1112.
    if (kVideoInfo2HeaderOffset + copyBytes > srcSize ||
        kVideoInfoHeaderOffset + copyBytes > dstSize) {
        return FALSE;
    }
    dst->rcSource = src->rcSource;
    dst->rcTarget = src->rcTarget;
    dst->dwBitRate = src->dwBitRate;
    dst->dwBitErrorRate = src->dwBitErrorRate;
    dst->AvgTimePerFrame = src->AvgTimePerFrame;
    // The palette follows the header in both layouts: one copy takes both.
    std::memcpy(&dst->bmiHeader, &src->bmiHeader, (size_t)copyBytes);
    return TRUE;
}

BOOL CopyAsVideoInfo(const AM_MEDIA_TYPE* src, CMediaType* dst) {
    // Releases the block and the pUnk reference that *dst held.
    FreeMediaType(*dst);
    *static_cast<AM_MEDIA_TYPE*>(dst) = *src;
    // The assignment above also copied the source's block pointer. Clearing it keeps *dst from
    // freeing a block it does not own.
    dst->cbFormat = 0;
    dst->pbFormat = nullptr;
#ifdef _WIN32
    // The copied pUnk is now held twice, and the destination releases its own share later.
    if (dst->pUnk != nullptr) {
        dst->pUnk->AddRef();
    }
#endif
    if (src->cbFormat == 0 || src->pbFormat == nullptr) {
        return TRUE;
    }
    if (src->formattype == FORMAT_VideoInfo) {
        return dst->SetFormat(src->pbFormat, src->cbFormat);
    }
    ULONG shrink;
    BOOL withPalette;
    if (src->formattype == FORMAT_VideoInfo2 && src->cbFormat >= kVideoInfo2Size) {
        shrink = kVideoInfo2HeaderOffset - kVideoInfoHeaderOffset;
        withPalette = TRUE;
    } else if (src->formattype == FORMAT_MPEG2Video && src->cbFormat >= kMpeg2VideoInfoSize) {
        shrink = kMpeg2VideoInfoSize - kVideoInfoSize;
        // In MPEG2VIDEOINFO the sequence fields follow the header, so nothing there may be taken
        // for a palette.
        withPalette = FALSE;
    } else {
        return FALSE;
    }
    // The size checks above leave at least 88 bytes (112 - 24 or 136 - 48), a whole
    // VIDEOINFOHEADER, so the subtractions cannot wrap.
    ULONG length = src->cbFormat - shrink;
    BYTE* block = dst->AllocFormatBuffer(length);
    if (block == nullptr) {
        return FALSE;
    }
    // Every byte of the block gets a value from the source, as the partial match
    // compares all of them; the header and palette copied next are the same bytes.
    std::memcpy(block + kVideoInfoHeaderOffset, src->pbFormat + kVideoInfo2HeaderOffset,
                length - kVideoInfoHeaderOffset);
    // The cast holds for both layouts, as MPEG2VIDEOINFO begins with a VIDEOINFOHEADER2.
    return CopyVideoInfo2ToVideoInfo(reinterpret_cast<VIDEOINFOHEADER*>(block), length,
                                     reinterpret_cast<const VIDEOINFOHEADER2*>(src->pbFormat),
                                     src->cbFormat, withPalette);
}
