/*
 * Copies a media type's video format block into a caller's fixed-size record, as VIDEOINFOHEADER
 * or as VIDEOINFOHEADER2. Both functions choose a branch by formattype and check the block's
 * length before its pointer, so an empty block gives E_INVALIDARG and E_POINTER means a length
 * without a block. Going from one header form to the other is left to the Fill functions, which do
 * their own bounds checks; a block already in the wanted form is copied directly. The media type
 * itself is only read.
 */
#include "dshowutil/media/video_info_record.h"

#include <cstring>

#include "dshowutil/picture/palette.h"
#include "dshowutil/media/video_format.h"
#include "dshowutil/media/video_info2_convert.h"
#include "dshowutil/media/video_info_convert.h"

HRESULT GetVideoInfoHeader(const AM_MEDIA_TYPE* mt, VIDEOINFO* record, BOOL withTrailing) {
    bool videoInfo = mt->formattype == FORMAT_VideoInfo;
    bool grey = mt->formattype == FORMAT_VGRYVideoInfo;
    if (videoInfo || grey) {
        if (mt->cbFormat < (videoInfo ? kVideoInfoSize : kGreyVideoInfoMinSize)) {
            return E_INVALIDARG;
        }
        if (mt->pbFormat == nullptr) {
            return E_POINTER;
        }
        std::memcpy(record, mt->pbFormat, kVideoInfoSize);
        if (withTrailing && HasCompletePalette(mt)) {
            const BITMAPINFOHEADER* header =
                reinterpret_cast<const BITMAPINFOHEADER*>(mt->pbFormat + kVideoInfoHeaderOffset);
            // Both sizes are counted from the bitmap header, 48 bytes into record and block alike,
            // because the call gets headers and not whole blocks.
            if (!CopyPalette(&record->bmiHeader, sizeof(VIDEOINFO) - kVideoInfoHeaderOffset, header,
                             mt->cbFormat - kVideoInfoHeaderOffset)) {
                return E_INVALIDARG;
            }
        }
        return S_OK;
    }
    if (mt->formattype == FORMAT_VideoInfo2) {
        if (mt->cbFormat < kVideoInfo2Size) {
            return E_INVALIDARG;
        }
        if (mt->pbFormat == nullptr) {
            return E_POINTER;
        }
        // The size passed is that of the whole record, not of a bare 88-byte header, so trailing
        // data has room and is refused once it would run past the record's end.
        if (!FillVideoInfoFromVideoInfo2(reinterpret_cast<VIDEOINFOHEADER*>(record),
                                         sizeof(VIDEOINFO),
                                         reinterpret_cast<const VIDEOINFOHEADER2*>(mt->pbFormat),
                                         mt->cbFormat, FALSE, withTrailing)) {
            return E_INVALIDARG;
        }
        return S_OK;
    }
    if (mt->formattype == FORMAT_MPEG2Video) {
        if (mt->cbFormat < kMpeg2VideoInfoSize) {
            return E_INVALIDARG;
        }
        if (mt->pbFormat == nullptr) {
            return E_POINTER;
        }
        // An MPEG2VIDEOINFO begins with a VIDEOINFOHEADER2, so the cast reads its leading part.
        // The bitmap header moves from byte 72 to byte 48, which rules out one straight copy.
        // withTrailing has no effect here, and biSize keeps the source's value.
        const VIDEOINFOHEADER2* src = reinterpret_cast<const VIDEOINFOHEADER2*>(mt->pbFormat);
        record->rcSource = src->rcSource;
        record->rcTarget = src->rcTarget;
        record->dwBitRate = src->dwBitRate;
        record->dwBitErrorRate = src->dwBitErrorRate;
        record->AvgTimePerFrame = src->AvgTimePerFrame;
        std::memcpy(&record->bmiHeader, &src->bmiHeader, kBitmapHeaderSize);
        return S_OK;
    }
    return VFW_E_INVALID_MEDIA_TYPE;
}

HRESULT GetVideoInfoHeader2(const AM_MEDIA_TYPE* mt, VideoInfo2Record* record, BOOL withPalette) {
    ULONG minimum;
    if (mt->formattype == FORMAT_VideoInfo) {
        minimum = kVideoInfoSize;
    } else if (mt->formattype == FORMAT_VideoInfo2) {
        minimum = kVideoInfo2Size;
    } else if (mt->formattype == FORMAT_MPEG2Video) {
        minimum = kMpeg2VideoInfoSize;
    } else {
        return E_INVALIDARG;
    }
    if (mt->cbFormat < minimum) {
        return E_INVALIDARG;
    }
    if (mt->pbFormat == nullptr) {
        return E_POINTER;
    }
    if (mt->formattype == FORMAT_VideoInfo) {
        if (!FillVideoInfo2FromVideoInfo(&record->hdr, sizeof(VideoInfo2Record),
                                         reinterpret_cast<const VIDEOINFOHEADER*>(mt->pbFormat),
                                         mt->cbFormat, withPalette)) {
            return E_INVALIDARG;
        }
        return S_OK;
    }
    const BITMAPINFOHEADER* header =
        reinterpret_cast<const BITMAPINFOHEADER*>(mt->pbFormat + kVideoInfo2HeaderOffset);
    // MPEG-2 is left out because its own fields, not a palette, start at byte 112.
    const bool palette = mt->formattype == FORMAT_VideoInfo2 && withPalette &&
                         HasPaletteTail(header) && HasCompletePalette(mt);
    // Added in 64 bits: a biSize of 0xFFFFFFF0 plus 72 would wrap to 56 in 32 bits and pass.
    // Checking before the first copy keeps the record untouched on failure.
    if (palette && (header->biSize < kBitmapHeaderSize ||
                    (uint64_t)kVideoInfo2HeaderOffset + header->biSize > mt->cbFormat)) {
        return E_INVALIDARG;
    }
    std::memcpy(&record->hdr, mt->pbFormat, kVideoInfo2Size);
    if (palette) {
        // The block and the record are both read as the layout gives them: the palette
        // stands behind a 40-byte header, whatever biSize says.
        const int entries = GetPaletteEntryCount(header);
        std::memcpy(record->bmiColors, mt->pbFormat + kVideoInfo2Size,
                    (size_t)entries * kPaletteEntrySize);
        record->hdr.bmiHeader.biClrUsed = (DWORD)entries;
    }
    return S_OK;
}
