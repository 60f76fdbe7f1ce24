// Palette access and grey-palette tests for palettized video formats.
#pragma once

#include "platform/dshow_guids.h"
#include "platform/vt_platform.h"

// Every entry has equal red, green and blue; with n > 1 entries entry i also lies
// within 2 of (i x 255) / (n - 1). FALSE for no palette or a count of 0; TRUE for a
// negative count (nothing is read).
BOOL IsGreyPalette(const RGBQUAD* palette, int count);

// The palette behind the header of a video type is grey: FALSE when the type has no
// readable header (GetBitmapInfoHeader), more than 8 bits per pixel, or a palette that
// runs past cbFormat.
BOOL HasGreyPalette(const AM_MEDIA_TYPE* mt);

// The same on a block of the given layout and length: FALSE below the structure's
// size or when the palette runs past blockLength.
BOOL HasGreyPaletteVih(const VIDEOINFOHEADER* block, ULONG blockLength);
BOOL HasGreyPaletteVih2(const VIDEOINFOHEADER2* block, ULONG blockLength);

// The first byte behind the header (header + biSize): the palette or colour masks.
BYTE* GetBitmapPalette(const BITMAPINFOHEADER* header);

// The palette of a FORMAT_VideoInfo block of at least 88 bytes or a FORMAT_VideoInfo2
// block of at least 112; NULL for any other type, a shorter block, or a biSize that
// puts the palette past the block.
RGBQUAD* GetPalettePtr(const AM_MEDIA_TYPE* mt);

// Copies the source type's palette behind the destination's header and sets its
// biClrUsed. E_INVALIDARG, with nothing changed, when the source's palette is not
// complete in its block, the destination has no header or another biBitCount, or the
// palette does not fit the destination's block; E_POINTER for a missing type.
HRESULT CopyPaletteFromType(AM_MEDIA_TYPE* dst, const AM_MEDIA_TYPE* src);
