// A copy of a media type whose block is rewritten in VIDEOINFOHEADER layout, as the
// partial match compares a VIDEOINFOHEADER2 request with a VIDEOINFOHEADER proposal.
#pragma once

#include "baseclasses/media_type.h"
#include "platform/vt_platform.h"

// Makes *dst a copy of *src (its own block and pUnk reference; the format type is
// kept) whose block has VIDEOINFOHEADER layout: FORMAT_VideoInfo blocks are copied,
// FORMAT_VideoInfo2 blocks (at least 112 bytes) become 24 bytes shorter and
// FORMAT_MPEG2Video blocks (at least 136 bytes) 48 bytes shorter. Behind the new
// 48-byte prefix stand the source's bytes from its byte 72 on, as many as fit, so
// that the header and palette sit right behind the prefix. FALSE when memory runs
// out, for other format types, short blocks, and headers or palettes that do not fit.
// *dst must not be *src.
BOOL CopyAsVideoInfo(const AM_MEDIA_TYPE* src, CMediaType* dst);

// Fills a VIDEOINFOHEADER block of dstSize bytes from a VIDEOINFOHEADER2 block of
// srcSize bytes: the five leading fields, the header (biSize bytes, at least 40) and,
// withPalette, for uncompressed RGB of biPlanes 1 and at most 8 bits per pixel, the
// palette behind it. FALSE, with nothing written, when the source is shorter than 112
// bytes or the header or palette does not fit either block.
BOOL CopyVideoInfo2ToVideoInfo(VIDEOINFOHEADER* dst, ULONG dstSize, const VIDEOINFOHEADER2* src,
                               ULONG srcSize, BOOL withPalette);
