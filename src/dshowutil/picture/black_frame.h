// Filling a video buffer with the black of its format.
#pragma once

#include "platform/vt_platform.h"

constexpr BYTE kBlackLuma = 0x10;    // ITU-R BT.601 video-range black
constexpr BYTE kBlackChroma = 0x80;  // zero colour difference

// Video-range black in each YUV format's own layout: luma 16 and chroma 128 (in 10
// bits 64 and 512: V210's words, P010's high bits).
// - Packed (YUY2, YVYU, UYVY, IUYV, IYU1, IYU2, Y41P, IY41, V210): the format's repeating
//   run from the start of each line (the header's width gives the stride; without it
//   the buffer is one line); a line's bytes past its last whole run stay as they were.
// - Planar (YV12, I420, IYUV, NV12, YVU9, P010): the luma plane, then both chroma
//   planes, sized from the header with chroma lines and columns rounded up, or from
//   the length at the format's share of luma when there is no header or the header's
//   picture does not fit (traced); the bytes behind them stay as they were.
// Every other subtype (RGB, ARGB, palette indexes, grey): zeroes. Nothing for a missing
// buffer or a length of 0 or less.
void FillBlackBuffer(const AM_MEDIA_TYPE* mt, BYTE* buffer, int length);

#ifdef _WIN32
#include <strmif.h>

// FillBlackBuffer over the sample's buffer and actual data length; E_POINTER without
// a sample or type.
HRESULT FillBlackFrame(const AM_MEDIA_TYPE* mt, IMediaSample* sample);
#endif
