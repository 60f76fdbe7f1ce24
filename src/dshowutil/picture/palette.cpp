/*
 * Counts, checks and copies the colour entries that follow a bitmap header. GetPaletteEntryCount
 * supplies the count for both the completeness test and the copy. The sizes come from the block
 * itself, so byte sums are made in 64 bits.
 */
#include "dshowutil/picture/palette.h"

#include <cstring>

#include "dshowutil/media/video_format.h"
#include "platform/dshow_guids.h"

bool HasPaletteTail(const BITMAPINFOHEADER* header) {
    return header->biBitCount <= kMaxPaletteBitCount &&
           (header->biCompression == BI_RGB || header->biCompression == BI_BITFIELDS);
}

int GetPaletteEntryCount(const BITMAPINFOHEADER* header) {
    // A count out of range falls back to the bit depth: 300 at 8 bits gives 256. A count in range
    // is kept at any depth, so 16 at 24 bits gives 16.
    if (header->biClrUsed >= 1 && header->biClrUsed <= kMaxPaletteEntries) {
        return (int)header->biClrUsed;
    }
    if (header->biBitCount <= kMaxPaletteBitCount) {
        return 1 << header->biBitCount;
    }
    return 0;
}

BOOL HasCompletePalette(const AM_MEDIA_TYPE* mt) {
    ULONG headerOffset;
    if (mt->formattype == FORMAT_VideoInfo) {
        headerOffset = kVideoInfoHeaderOffset;
    } else if (mt->formattype == FORMAT_VideoInfo2) {
        headerOffset = kVideoInfo2HeaderOffset;
    } else {
        return FALSE;
    }
    uint64_t headerEnd = (uint64_t)headerOffset + kBitmapHeaderSize;
    if (mt->pbFormat == nullptr || mt->cbFormat < headerEnd) {
        return FALSE;
    }
    const BITMAPINFOHEADER* header =
        reinterpret_cast<const BITMAPINFOHEADER*>(mt->pbFormat + headerOffset);
    uint64_t paletteBytes = (uint64_t)kPaletteEntrySize * GetPaletteEntryCount(header);
    return mt->cbFormat >= headerEnd + paletteBytes;
}

BOOL CopyPalette(BITMAPINFOHEADER* dst, ULONG dstBytes, const BITMAPINFOHEADER* src,
                 ULONG srcBytes) {
    if (!HasPaletteTail(src)) {
        return TRUE;
    }
    // A smaller biSize in the destination would put the palette over its own header fields.
    if (src->biSize < kBitmapHeaderSize || dst->biSize < kBitmapHeaderSize) {
        return FALSE;
    }
    int entries = GetPaletteEntryCount(src);
    uint64_t paletteBytes = (uint64_t)kPaletteEntrySize * entries;
    if ((uint64_t)src->biSize + paletteBytes > srcBytes ||
        (uint64_t)dst->biSize + paletteBytes > dstBytes) {
        return FALSE;
    }
    std::memcpy((BYTE*)dst + dst->biSize, (const BYTE*)src + src->biSize, (size_t)paletteBytes);
    // Stored as the number of entries copied: a source with 0 at 8 bits leaves 256 here.
    dst->biClrUsed = (DWORD)entries;
    return TRUE;
}
