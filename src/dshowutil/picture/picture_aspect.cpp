/*
 * Writes the aspect directly where the format block has fields for it. Otherwise it compares the
 * wanted aspect with the picture size and, when they differ, converts the block to a layout that
 * has the fields.
 */
#include "dshowutil/picture/picture_aspect.h"

#include "dshowutil/media/video_format.h"
#include "dshowutil/media/video_info2_convert.h"
#include "platform/dshow_guids.h"

namespace {

bool IsAspectCarrying(const GUID& formattype) {
    return formattype == FORMAT_VideoInfo2 || formattype == FORMAT_MPEG2Video;
}

// The block is an aspect-carrying one of at least 112 bytes.
void StoreAspect(CMediaType* mt, int aspectX, int aspectY) {
    VIDEOINFOHEADER2* vih2 = reinterpret_cast<VIDEOINFOHEADER2*>(mt->pbFormat);
    vih2->dwPictAspectRatioX = (DWORD)aspectX;
    vih2->dwPictAspectRatioY = (DWORD)aspectY;
}

}  // namespace

HRESULT SetPictureAspectRatio(CMediaType* mt, int aspectX, int aspectY) {
    if (IsAspectCarrying(mt->formattype)) {
        if (mt->pbFormat == nullptr) {
            return E_POINTER;
        }
        if (mt->cbFormat < kVideoInfo2Size) {
            return VFW_E_INVALIDMEDIATYPE;
        }
        StoreAspect(mt, aspectX, aspectY);
        return S_OK;
    }
    const BITMAPINFOHEADER* header = GetBitmapInfoHeader(mt);
    if (header == nullptr) {
        return VFW_E_INVALIDMEDIATYPE;
    }
    // Cross-multiplied in 64 bits, so nothing is rounded: 16:9 on 1280 x 720 gives 11520 on both
    // sides.
    if ((int64_t)aspectX * header->biHeight == (int64_t)aspectY * header->biWidth) {
        return S_OK;
    }
    HRESULT hr = ConvertToVideoInfo2(mt);
    if (FAILED(hr)) {
        return hr;
    }
    // Has to follow the conversion, since a VIDEOINFOHEADER has no aspect fields.
    StoreAspect(mt, aspectX, aspectY);
    return S_OK;
}
