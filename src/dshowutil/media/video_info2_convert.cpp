/*
 * Rewrites a VIDEOINFOHEADER or grey-video block as a VIDEOINFOHEADER2 block. VideoInfo2LengthFor
 * validates the source and gives the bytes needed, FillVideoInfo2FromVideoInfo writes the result,
 * and ConvertToVideoInfo2 applies both to a media type in place, working from a copy of the old
 * block. The palette choice must be the same in the length and fill steps.
 */
#include "dshowutil/media/video_info2_convert.h"

#include <cstring>

#include "buffers/buffer.h"
#include "dshowutil/picture/palette.h"
#include "dshowutil/media/video_format.h"
#include "platform/dshow_guids.h"

namespace {

constexpr ULONG kVideoInfo2Extra = kVideoInfo2HeaderOffset - kVideoInfoHeaderOffset;  // 24
// A grey-video block's VIDEOINFOHEADER2 form is this much shorter, unless its
// header extension and palette need more.
constexpr ULONG kGreyVideoShrink = 32;

uint64_t PaletteBytes(const BITMAPINFOHEADER* header, BOOL withPalette) {
    if (!withPalette || !HasPaletteTail(header)) {
        return 0;
    }
    return (uint64_t)kPaletteEntrySize * GetPaletteEntryCount(header);
}

}  // namespace

// A result of 0 means the source cannot be converted; a valid one gives at least 72 + 40 = 112.
uint64_t VideoInfo2LengthFor(const VIDEOINFOHEADER* src, ULONG srcSize, BOOL withPalette) {
    if (srcSize < kVideoInfoSize) {
        return 0;
    }
    const BITMAPINFOHEADER& header = src->bmiHeader;
    // The fill step subtracts 40 from biSize and relies on this check to keep that from wrapping.
    if (header.biSize < kBitmapHeaderSize) {
        return 0;
    }
    uint64_t tail = (uint64_t)header.biSize + PaletteBytes(&header, withPalette);
    // The sum is 64-bit, so a huge biSize cannot wrap past the test. An 88-byte block with biSize
    // 40 and no palette just fits, 48 + 40 = 88.
    if (kVideoInfoHeaderOffset + tail > srcSize) {
        return 0;
    }
    return kVideoInfo2HeaderOffset + tail;
}

// Nothing is written when this returns FALSE. The source and destination must not overlap, since
// the parts are copied with memcpy.
BOOL FillVideoInfo2FromVideoInfo(VIDEOINFOHEADER2* dst, ULONG dstSize, const VIDEOINFOHEADER* src,
                                 ULONG srcSize, BOOL withPalette) {
    uint64_t length = VideoInfo2LengthFor(src, srcSize, withPalette);
    if (length == 0 || length > dstSize) {
        return FALSE;
    }
    const BITMAPINFOHEADER& header = src->bmiHeader;
    dst->rcSource = src->rcSource;
    dst->rcTarget = src->rcTarget;
    dst->dwBitRate = src->dwBitRate;
    dst->dwBitErrorRate = src->dwBitErrorRate;
    dst->AvgTimePerFrame = src->AvgTimePerFrame;
    dst->dwInterlaceFlags = 0;
    dst->dwCopyProtectFlags = 0;
    // The picture size serves as the aspect, the same square-pixel reading GetFormatPictureInfo
    // gives the source block, so both forms agree in aspect.
    dst->dwPictAspectRatioX = (DWORD)header.biWidth;
    dst->dwPictAspectRatioY = (DWORD)AbsLong(header.biHeight);
    dst->dwControlFlags = 0;
    dst->dwReserved2 = 0;
    std::memcpy(&dst->bmiHeader, &header, kBitmapHeaderSize);
    if (header.biSize > kBitmapHeaderSize) {
        // Bytes of the header past its first 40 move from offset 88 to 112; with biSize 60 that is
        // 20 bytes.
        std::memcpy((BYTE*)dst + kVideoInfo2Size, (const BYTE*)src + kVideoInfoSize,
                    header.biSize - kBitmapHeaderSize);
    }
    uint64_t paletteBytes = PaletteBytes(&header, withPalette);
    if (paletteBytes > 0) {
        std::memcpy((BYTE*)dst + kVideoInfo2HeaderOffset + header.biSize,
                    (const BYTE*)src + kVideoInfoHeaderOffset + header.biSize,
                    (size_t)paletteBytes);
        // The header then states the number of entries actually copied, even where the source left
        // the count implicit.
        dst->bmiHeader.biClrUsed = (DWORD)GetPaletteEntryCount(&header);
    }
    return TRUE;
}

HRESULT ConvertToVideoInfo2(CMediaType* mt) {
    if (mt->formattype == FORMAT_VideoInfo2 || mt->formattype == FORMAT_MPEG2Video) {
        return S_OK;
    }
    bool grey;
    if (mt->formattype == FORMAT_VideoInfo && mt->cbFormat >= kVideoInfoSize) {
        grey = false;
    } else if (mt->formattype == FORMAT_VGRYVideoInfo && mt->cbFormat >= kGreyVideoInfoMinSize) {
        grey = true;
    } else {
        return VFW_E_INVALID_MEDIA_TYPE;
    }
    if (mt->pbFormat == nullptr) {
        return E_POINTER;
    }
    ULONG oldLength = mt->cbFormat;
    const VIDEOINFOHEADER* src = reinterpret_cast<const VIDEOINFOHEADER*>(mt->pbFormat);
    // Only bytes behind the header can hold a palette: 88 bytes with biSize 40 have none, because
    // 88 is not greater than 40 + 48.
    BOOL withPalette = oldLength > (uint64_t)src->bmiHeader.biSize + kVideoInfoHeaderOffset;
    uint64_t needed = VideoInfo2LengthFor(src, oldLength, withPalette);
    if (needed == 0) {
        return VFW_E_INVALID_MEDIA_TYPE;
    }
    // A plain block grows from 88 to 112, and a grey one shrinks from 144 to 112. The grey minimum
    // of 144 keeps the subtraction from wrapping.
    uint64_t length =
        grey ? (uint64_t)oldLength - kGreyVideoShrink : (uint64_t)oldLength + kVideoInfo2Extra;
    // A grey header with biSize 84 needs 72 + 84 = 156 bytes, so a 144-byte block ends up longer,
    // not shorter.
    if (length < needed) {
        length = needed;
    }
    if (length > 0xFFFFFFFFu) {
        return E_OUTOFMEMORY;
    }
    // Reallocating and filling overwrite the block being read, so the old bytes are saved first.
    CBuffer copy;
    HRESULT hr = copy.Assign(mt->pbFormat, (int)oldLength);
    if (FAILED(hr)) {
        return hr;
    }
    // Out of memory a longer old block takes the result; a block that must grow
    // keeps its old format.
    if (mt->ReallocFormatBuffer((ULONG)length) == nullptr && length > oldLength) {
        return E_OUTOFMEMORY;
    }
    // Behind the 72-byte prefix stand the old bytes from byte 48 on, as many as fit,
    // so that no byte of a grown block is left unset; the header, extension and
    // palette written next are the same bytes.
    ULONG tail = oldLength - kVideoInfoHeaderOffset;
    // The length is read again because a failed shrink leaves the block at its old size.
    ULONG room = mt->cbFormat - kVideoInfo2HeaderOffset;
    std::memcpy(mt->pbFormat + kVideoInfo2HeaderOffset, copy.m_pData + kVideoInfoHeaderOffset,
                tail < room ? tail : room);
    // The result is not tested: the same source and palette choice already passed
    // VideoInfo2LengthFor above.
    FillVideoInfo2FromVideoInfo(reinterpret_cast<VIDEOINFOHEADER2*>(mt->pbFormat), mt->cbFormat,
                                reinterpret_cast<const VIDEOINFOHEADER*>(copy.m_pData),
                                (ULONG)copy.m_nSize, withPalette);
    // The format type changes last, so every error return leaves the type with its old one.
    mt->formattype = FORMAT_VideoInfo2;
    return S_OK;
}
