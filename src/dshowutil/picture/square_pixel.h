// Whether a VIDEOINFOHEADER2 picture has square pixels.
#pragma once

#include "platform/vt_platform.h"

// dwPictAspectRatioX : dwPictAspectRatioY equals the target width : height (the
// rcTarget size, or the header's size where rcTarget is empty).
BOOL IsSquarePixelHeader(const VIDEOINFOHEADER2* block);
// FORMAT_VideoInfo2 or FORMAT_MPEG2Video, a block of at least 112 bytes, square pixels.
BOOL IsVideoInfo2SquarePixel(const AM_MEDIA_TYPE* mt);
// As IsVideoInfo2SquarePixel, and TRUE for FORMAT_VideoInfo.
BOOL IsSquarePixelFormat(const AM_MEDIA_TYPE* mt);
