// VIDEOINFOHEADER and grey-video format blocks rewritten as VIDEOINFOHEADER2.
#pragma once

#include "baseclasses/media_type.h"
#include "platform/vt_platform.h"

// Rewrites a FORMAT_VideoInfo (at least 88 bytes) or grey-video (at least 144 bytes)
// format as VIDEOINFOHEADER2 in place; FORMAT_VideoInfo2 and FORMAT_MPEG2Video are
// S_OK unchanged. A VIDEOINFOHEADER block grows by 24 bytes; a grey-video block
// becomes 32 bytes shorter, or as long as its header extension and palette need.
// The palette is carried over when the block holds bytes behind the header. Behind
// the new 72-byte prefix stand the old bytes from byte 48 on, as many as fit.
// VFW_E_INVALID_MEDIA_TYPE for other format types, short blocks, and headers or
// palettes that do not fit; E_POINTER without a block; E_OUTOFMEMORY when a block
// must grow and cannot (the type then keeps its old format).
HRESULT ConvertToVideoInfo2(CMediaType* mt);

// Writes a VIDEOINFOHEADER2 from a VIDEOINFOHEADER block: the five leading fields,
// zero flags, the picture's own proportions as aspect, the header with its
// extension (biSize - 40 bytes from source byte 88 to byte 112) and, withPalette,
// for uncompressed RGB of at most 8 bits per pixel, the palette behind the header
// (biClrUsed set to its entry count). FALSE, with nothing written, when either block
// is shorter than its structure, the header is under 40 bytes, or the header or
// palette does not fit either block.
BOOL FillVideoInfo2FromVideoInfo(VIDEOINFOHEADER2* dst, ULONG dstSize, const VIDEOINFOHEADER* src,
                                 ULONG srcSize, BOOL withPalette);

// Bytes that FillVideoInfo2FromVideoInfo writes for this source; 0 when it would
// refuse the source (srcSize bytes) whatever the destination.
uint64_t VideoInfo2LengthFor(const VIDEOINFOHEADER* src, ULONG srcSize, BOOL withPalette);
