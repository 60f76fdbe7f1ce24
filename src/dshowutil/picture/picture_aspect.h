// Setting the picture aspect of a video media type.
#pragma once

#include "baseclasses/media_type.h"
#include "platform/vt_platform.h"

// FORMAT_VideoInfo2 and FORMAT_MPEG2Video get dwPictAspectRatioX/Y. Other video
// types whose picture already has that aspect (aspectX x biHeight = aspectY x
// biWidth) are left as they are; the rest are converted to VIDEOINFOHEADER2 first
// (ConvertToVideoInfo2, whose failure is returned). E_POINTER without a block;
// VFW_E_INVALIDMEDIATYPE when the type has no readable BITMAPINFOHEADER.
HRESULT SetPictureAspectRatio(CMediaType* mt, int aspectX, int aspectY);
