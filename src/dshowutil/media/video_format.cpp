/*
 * Locates the bitmap header and picture fields inside a video format block. FindVideoFormatLayout
 * maps the format type to a constant row of offsets and minimum lengths, and the two readers check
 * the block against that row before forming a pointer. What they return points into the caller's
 * block, so it is valid only until that block is freed or reallocated.
 */
#include "dshowutil/media/video_format.h"

const VideoFormatLayout* FindVideoFormatLayout(const GUID& formattype) {
    // The rows are static, so the returned pointer stays valid for the whole run and can be shared
    // by callers.
    static const VideoFormatLayout kVideoInfo = {kVideoInfoHeaderOffset, false, kVideoInfoSize,
                                                 kVideoInfoSize, kVideoFormatVideoInfo};
    // The two minimums differ: picture info asks for the full 104 bytes, the bitmap header only
    // for the 96 before the sequence header. A 100-byte block thus yields a header from
    // GetBitmapInfoHeader but FALSE from GetFormatPictureInfo.
    static const VideoFormatLayout kMpegVideo = {kVideoInfoHeaderOffset, false, kMpeg1VideoInfoSize,
                                                 kMpeg1SequenceHeaderOffset, kVideoFormatOther};
    static const VideoFormatLayout kGreyVideo = {kVideoInfoHeaderOffset, false,
                                                 kGreyVideoInfoMinSize, kGreyVideoInfoMinSize,
                                                 kVideoFormatOther};
    static const VideoFormatLayout kVideoInfo2 = {kVideoInfo2HeaderOffset, true, kVideoInfo2Size,
                                                  kVideoInfo2Size, kVideoFormatVideoInfo2};
    // Here, too, the header alone needs less, 132 bytes against 136 for the picture info.
    static const VideoFormatLayout kMpeg2Video = {kVideoInfo2HeaderOffset, true,
                                                  kMpeg2VideoInfoSize, kMpeg2SequenceHeaderOffset,
                                                  kVideoFormatMpeg2Video};
    if (formattype == FORMAT_VideoInfo) {
        return &kVideoInfo;
    }
    if (formattype == FORMAT_MPEGVideo) {
        return &kMpegVideo;
    }
    if (formattype == FORMAT_VGRYVideoInfo) {
        return &kGreyVideo;
    }
    if (formattype == FORMAT_VideoInfo2) {
        return &kVideoInfo2;
    }
    if (formattype == FORMAT_MPEG2Video) {
        return &kMpeg2Video;
    }
    return nullptr;
}

// The pointer must not be null here, whereas GetVideoFormatKind accepts null.
bool IsVideoFormatType(const GUID* formattype) {
    return FindVideoFormatLayout(*formattype) != nullptr;
}

VideoFormatKind GetVideoFormatKind(const GUID* formattype) {
    const VideoFormatLayout* layout =
        formattype != nullptr ? FindVideoFormatLayout(*formattype) : nullptr;
    return layout != nullptr ? layout->kind : kVideoFormatOther;
}

// The pointer is writable although the media type is const, so a write through it changes the
// caller's block.
BITMAPINFOHEADER* GetBitmapInfoHeader(const AM_MEDIA_TYPE* mt) {
    const VideoFormatLayout* layout = FindVideoFormatLayout(mt->formattype);
    if (layout == nullptr || mt->pbFormat == nullptr ||
        mt->cbFormat < layout->bitmapHeaderMinSize) {
        return nullptr;
    }
    return reinterpret_cast<BITMAPINFOHEADER*>(mt->pbFormat + layout->headerOffset);
}

// The outputs are written only after every check has passed; on FALSE they keep their old values,
// so a caller must test the result before using them.
BOOL GetFormatPictureInfo(const AM_MEDIA_TYPE* mt, const RECT** rcSource, const RECT** rcTarget,
                          REFERENCE_TIME* frameTime, DWORD* aspectX, DWORD* aspectY,
                          const BITMAPINFOHEADER** header) {
    const VideoFormatLayout* layout = FindVideoFormatLayout(mt->formattype);
    if (layout == nullptr || mt->pbFormat == nullptr || mt->cbFormat < layout->pictureInfoMinSize) {
        return FALSE;
    }
    // Every layout starts with the five VIDEOINFOHEADER fields; the minimum holds them
    // and the header.
    const VIDEOINFOHEADER* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt->pbFormat);
    const BITMAPINFOHEADER* bih =
        reinterpret_cast<const BITMAPINFOHEADER*>(mt->pbFormat + layout->headerOffset);
    // Without a stored aspect the pixels count as square, so 640 by -480 gives 640:480.
    DWORD x = (DWORD)bih->biWidth;
    DWORD y = (DWORD)AbsLong(bih->biHeight);
    // MPEG2VIDEOINFO begins with a VIDEOINFOHEADER2, so one cast serves both layouts. The stored
    // ratio replaces the pixel size: a 720x576 picture marked 16:9 yields 16 and 9.
    if (layout->carriesAspect) {
        const VIDEOINFOHEADER2* vih2 = reinterpret_cast<const VIDEOINFOHEADER2*>(mt->pbFormat);
        x = vih2->dwPictAspectRatioX;
        y = vih2->dwPictAspectRatioY;
    }
    if (rcSource != nullptr) {
        *rcSource = &vih->rcSource;
    }
    if (rcTarget != nullptr) {
        *rcTarget = &vih->rcTarget;
    }
    if (frameTime != nullptr) {
        *frameTime = vih->AvgTimePerFrame;
    }
    if (aspectX != nullptr) {
        *aspectX = x;
    }
    if (aspectY != nullptr) {
        *aspectY = y;
    }
    if (header != nullptr) {
        *header = bih;
    }
    return TRUE;
}
