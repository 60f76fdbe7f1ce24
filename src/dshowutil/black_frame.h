// Filling a video buffer with the black of its format.
#pragma once

#include "platform/vt_platform.h"

constexpr BYTE kBlackLuma = 0x10;    // ITU-R BT.601 video-range black
constexpr BYTE kBlackChroma = 0x80;  // zero colour difference

// YUY2: Y/U pairs 0x10 0x80 over whole 16-bit units. YV12, I420, IYUV, NV12: the luma
// plane 0x10 and the chroma 0x80, sized from the type's header, or from the length
// (two thirds luma) when there is no header or the header's picture does not fit
// (traced). Every other subtype: zeroes. Nothing for a missing buffer or a negative
// length.
void FillBlackBuffer(const AM_MEDIA_TYPE* mt, BYTE* buffer, int length);

#ifdef _WIN32
#include <strmif.h>

// FillBlackBuffer over the sample's buffer and actual data length; E_POINTER without
// a sample or type.
HRESULT FillBlackFrame(const AM_MEDIA_TYPE* mt, IMediaSample* sample);
#endif
