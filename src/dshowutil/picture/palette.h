// Palettes behind a BITMAPINFOHEADER.
#pragma once

#include "platform/vt_platform.h"

// H.265 and every other compressed picture keeps codec data, not colours, behind its
// header; only uncompressed RGB of at most 8 bits per pixel has a palette there.
constexpr WORD kMaxPaletteBitCount = 8;
constexpr DWORD kMaxPaletteEntries = 256;
constexpr ULONG kPaletteEntrySize = 4;  // RGBQUAD
constexpr ULONG kBitMasksSize = 12;     // three DWORD masks of BI_BITFIELDS

// BI_RGB or BI_BITFIELDS with biBitCount <= 8: the trailing data is a palette.
bool HasPaletteTail(const BITMAPINFOHEADER* header);

// biClrUsed when it lies in 1..256, else 2^biBitCount for at most 8 bits per pixel,
// else 0 (such a picture has no palette of its own).
int GetPaletteEntryCount(const BITMAPINFOHEADER* header);

// Whether a FORMAT_VideoInfo or FORMAT_VideoInfo2 block holds the header's whole
// palette behind its 40-byte header; FALSE for other format types, no block or a
// block shorter than its structure.
BOOL HasCompletePalette(const AM_MEDIA_TYPE* mt);

// Copies the palette behind the source header (src + biSize) to behind the
// destination header (dst + biSize) and sets dst biClrUsed; nothing when the source
// has no palette. dstBytes and srcBytes are the bytes available from each header's
// start. FALSE, with nothing written, when a header is shorter than 40 bytes or the
// palette does not fit either side.
BOOL CopyPalette(BITMAPINFOHEADER* dst, ULONG dstBytes, const BITMAPINFOHEADER* src,
                 ULONG srcBytes);
