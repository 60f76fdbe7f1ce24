// Complete video media types for the colour-space codes, with their palettes and masks.
#pragma once

#include "baseclasses/media_type.h"
#include "platform/dshow_guids.h"
#include "platform/vt_platform.h"

// Bit masks of the 16-bit RGB formats, red, green, blue.
constexpr DWORD kRgb555Masks[3] = {0x7C00, 0x03E0, 0x001F};
constexpr DWORD kRgb565Masks[3] = {0xF800, 0x07E0, 0x001F};

// Bits per second of image bytes every frameTime 100-ns units: 0 for a frame time of 0
// or less, at most 0xFFFFFFFF.
DWORD BitRateFromImageSize(DWORD imageSize, REFERENCE_TIME frameTime);

// Writes the palette that the colour-space code's pictures of bitCount <= 8 bits get:
// black and white, 16 or 256 grey levels, the 3-3-2 colour cube or the 16 Windows
// colours; 2^bitCount entries.
void WriteColorSpacePalette(unsigned code, WORD bitCount, RGBQUAD* palette);

// Fills *mt as a fixed-size video type of the code's picture, aligned down to the
// code's alignment, in the format type the caller set (FORMAT_VideoInfo or
// FORMAT_VideoInfo2), with masks or a full palette behind the header and the given
// subtype. A negative height makes a top-down RGB picture: biHeight negative, the
// rectangles and the aspect from its magnitude; for any other code it is refused, as
// is a negative width. AlignAndComputeFormat's failure, VFW_E_TYPE_NOT_ACCEPTED for another
// format type (the type is then unchanged), E_OUTOFMEMORY, E_POINTER.
HRESULT CreateVideoMediaType(CMediaType* mt, const GUID* subtype, int width, int height,
                             REFERENCE_TIME AvgTimePerFrame, unsigned code);
