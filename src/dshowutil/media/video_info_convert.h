// VIDEOINFOHEADER2 and MPEG2VIDEOINFO format blocks rewritten as VIDEOINFOHEADER.
#pragma once

#include "baseclasses/media_type.h"
#include "platform/vt_platform.h"

// Bytes of trailing data that a VIDEOINFOHEADER2's header describes behind its first
// 40 bytes: a palette for uncompressed RGB of at most 8 bits per pixel, three masks
// for BI_BITFIELDS, otherwise the header's extension of biSize - 40 bytes (the codec
// data of a compressed picture).
uint64_t VideoInfo2TrailingBytes(const BITMAPINFOHEADER* header);

// Rewrites the type's format as VIDEOINFOHEADER in place. FORMAT_VideoInfo: S_OK,
// unchanged. Grey video: only the format type changes. FORMAT_VideoInfo2 (at least
// 112 bytes) becomes 24 bytes shorter, with its trailing data behind the header;
// FORMAT_MPEG2Video (at least 132 bytes) becomes a VIDEOINFOHEADER with everything
// from its byte 132 on right behind the header, counted in biSize. When memory for
// the shorter block runs out the old block is kept and the result written into it.
// An MPEG2VIDEOINFO header is read as 40 bytes whatever its biSize, and its new biSize
// is 40 plus the bytes appended behind it.
// VFW_E_INVALID_MEDIA_TYPE for short blocks, for headers under 40 bytes or past the
// block, for trailing data that does not fit, and for an aspect correction that gives
// no picture (see FillVideoInfoFromVideoInfo2); E_POINTER without a block;
// E_INVALIDARG for other format types; E_OUTOFMEMORY from the working copy. On
// failure the type is unchanged.
HRESULT ConvertToVideoInfo(CMediaType* mt, BOOL correctAspect);

// *dst becomes a copy of *src with its format rewritten as ConvertToVideoInfo would,
// byte for byte; *src is not changed. E_POINTER when a VIDEOINFOHEADER2 or MPEG2VIDEOINFO source
// has no block.
HRESULT ConvertToVideoInfoCopy(const AM_MEDIA_TYPE* src, CMediaType* dst, BOOL correctAspect);

// Writes the VIDEOINFOHEADER fields and 40-byte header of a VIDEOINFOHEADER2 block
// into dst; with correctAspect (and both aspect values nonzero) the picture is
// enlarged to the aspect, biSizeImage recomputed and the rectangles cleared; with
// withTrailing the trailing data (VideoInfo2TrailingBytes) goes from source byte 112
// to destination byte 88. FALSE, with nothing written, when either block is shorter
// than its structure, the source header is under 40 bytes or runs past its block, or
// the trailing data does not fit either block, or when the aspect correction gives no
// picture (an aspect that overflows the expansion, or one that is no positive number).
BOOL FillVideoInfoFromVideoInfo2(VIDEOINFOHEADER* dst, ULONG dstSize, const VIDEOINFOHEADER2* src,
                                 ULONG srcSize, BOOL correctAspect, BOOL withTrailing);

// Enlarges the width or the height so that width : abs(height) is aspectX : aspectY
// (rounded as MulDiv rounds); a height of 0 or less stays top-down, turning negative.
void ExpandToAspectRatio(int* width, int* height, int aspectX, int aspectY);
