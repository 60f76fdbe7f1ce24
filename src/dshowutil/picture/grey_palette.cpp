/*
 * Decides whether a palette is a grey ramp, and finds or copies palettes in format blocks. The
 * tests that start from a type or block differ in how they locate the header, then meet in
 * IsGreyPaletteBehind, which checks that the palette lies inside the block before IsGreyPalette
 * reads it. CopyPaletteFromType leaves the copying and the final size check to CopyPalette.
 */
#include "dshowutil/picture/grey_palette.h"

#include <cstdlib>

#include "dshowutil/picture/palette.h"
#include "dshowutil/media/video_format.h"

namespace {

// The grey test bounded by the bytes that follow the header's start.
BOOL IsGreyPaletteBehind(const BITMAPINFOHEADER* header, uint64_t bytesFromHeader) {
    if (header->biBitCount > kMaxPaletteBitCount) {
        return FALSE;
    }
    // A biClrUsed of 0 means the full table, 16 entries at 4 bits. The bit count test above keeps
    // the shifted value at 256 or less.
    uint64_t entries = header->biClrUsed != 0 ? header->biClrUsed : 1u << header->biBitCount;
    if ((uint64_t)header->biSize + kPaletteEntrySize * entries > bytesFromHeader) {
        return FALSE;
    }
    const RGBQUAD* palette = reinterpret_cast<const RGBQUAD*>(GetBitmapPalette(header));
    // The bound above leaves fewer than 2^30 entries, so the count fits an int.
    return IsGreyPalette(palette, (int)entries);
}

BOOL HasGreyPaletteAt(const void* block, ULONG blockLength, ULONG minLength, ULONG headerOffset) {
    if (block == nullptr || blockLength < minLength) {
        return FALSE;
    }
    const BITMAPINFOHEADER* header =
        reinterpret_cast<const BITMAPINFOHEADER*>((const BYTE*)block + headerOffset);
    // minLength takes in the header, so the subtraction cannot wrap.
    return IsGreyPaletteBehind(header, blockLength - headerOffset);
}

}  // namespace

BOOL IsGreyPalette(const RGBQUAD* palette, int count) {
    if (palette == nullptr || count == 0) {
        return FALSE;
    }
    for (int i = 0; i < count; ++i) {
        const RGBQUAD& e = palette[i];
        if (e.rgbBlue != e.rgbGreen || e.rgbGreen != e.rgbRed) {
            return FALSE;
        }
        // With 16 entries, entry 5 should be 5 x 255 / 15 = 85, and 83 to 87 pass. A ramp from
        // white to black fails at entry 0. A single entry has no ramp to follow, and count - 1
        // would divide by zero.
        if (count > 1) {
            int ideal = (int)(((int64_t)i * 255) / (count - 1));
            if (std::abs((int)e.rgbBlue - ideal) > 2) {
                return FALSE;
            }
        }
    }
    return TRUE;
}

BOOL HasGreyPalette(const AM_MEDIA_TYPE* mt) {
    if (mt == nullptr) {
        return FALSE;
    }
    const BITMAPINFOHEADER* header = GetBitmapInfoHeader(mt);
    if (header == nullptr) {
        return FALSE;
    }
    uint64_t headerOffset = (const BYTE*)header - mt->pbFormat;
    return IsGreyPaletteBehind(header, mt->cbFormat - headerOffset);
}

BOOL HasGreyPaletteVih(const VIDEOINFOHEADER* block, ULONG blockLength) {
    return HasGreyPaletteAt(block, blockLength, kVideoInfoSize, kVideoInfoHeaderOffset);
}

BOOL HasGreyPaletteVih2(const VIDEOINFOHEADER2* block, ULONG blockLength) {
    return HasGreyPaletteAt(block, blockLength, kVideoInfo2Size, kVideoInfo2HeaderOffset);
}

BYTE* GetBitmapPalette(const BITMAPINFOHEADER* header) {
    return (BYTE*)header + header->biSize;
}

RGBQUAD* GetPalettePtr(const AM_MEDIA_TYPE* mt) {
    if (mt == nullptr || mt->pbFormat == nullptr) {
        return nullptr;
    }
    ULONG headerOffset;
    if (mt->formattype == FORMAT_VideoInfo && mt->cbFormat >= kVideoInfoSize) {
        headerOffset = kVideoInfoHeaderOffset;
    } else if (mt->formattype == FORMAT_VideoInfo2 && mt->cbFormat >= kVideoInfo2Size) {
        headerOffset = kVideoInfo2HeaderOffset;
    } else {
        return nullptr;
    }
    const BITMAPINFOHEADER* header =
        reinterpret_cast<const BITMAPINFOHEADER*>(mt->pbFormat + headerOffset);
    // Only the palette's start is checked, and it may equal the block's end, so a caller has to
    // bound the entries itself.
    if ((uint64_t)headerOffset + header->biSize > mt->cbFormat) {
        return nullptr;
    }
    return reinterpret_cast<RGBQUAD*>(GetBitmapPalette(header));
}

HRESULT CopyPaletteFromType(AM_MEDIA_TYPE* dst, const AM_MEDIA_TYPE* src) {
    if (dst == nullptr || src == nullptr) {
        return E_POINTER;
    }
    const BITMAPINFOHEADER* srcHeader = GetBitmapInfoHeader(src);
    BITMAPINFOHEADER* dstHeader = GetBitmapInfoHeader(dst);
    if (!HasCompletePalette(src) || srcHeader == nullptr) {
        return E_INVALIDARG;
    }
    if (dstHeader == nullptr || dstHeader->biBitCount != srcHeader->biBitCount) {
        return E_INVALIDARG;
    }
    ULONG srcBytes = src->cbFormat - (ULONG)((const BYTE*)srcHeader - src->pbFormat);
    ULONG dstBytes = dst->cbFormat - (ULONG)((const BYTE*)dstHeader - dst->pbFormat);
    // A source without a palette, such as RGB24 with a biClrUsed of 0, gets this far; CopyPalette
    // then copies nothing and the result is S_OK.
    if (!CopyPalette(dstHeader, dstBytes, srcHeader, srcBytes)) {
        return E_INVALIDARG;
    }
    return S_OK;
}
