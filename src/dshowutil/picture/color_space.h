// Colour-space codes of the uncompressed picture formats the library knows, and what
// lays such a picture out in memory: subtype, bit count, compression, planes,
// alignment, stride and image size.
#pragma once

#include "platform/dshow_guids.h"
#include "platform/vt_platform.h"

enum VideoColorSpace : int {
    VCS_RGB32 = 0,
    VCS_ARGB32 = 1,
    VCS_RGB24 = 2,
    VCS_RGB555 = 3,
    VCS_RGB565 = 4,
    VCS_RGB8_GREY = 5,
    VCS_RGB8 = 6,
    VCS_RGB4_GREY = 7,
    VCS_RGB4 = 8,
    VCS_RGB1_GREY = 9,
    VCS_RGB1 = 10,
    VCS_VGRY12 = 11,
    VCS_VGRY16 = 12,
    VCS_YUY2 = 13,
    VCS_UYVY = 14,
    VCS_YV12 = 15,
    VCS_YVYU = 16,
    VCS_IYU2 = 17,
    VCS_IYU1 = 18,
    VCS_Y41P = 19,
    VCS_YVU9 = 20,
    VCS_IY41 = 21,
    VCS_IUYV = 22,
    VCS_I420 = 23,
    VCS_IYUV = 24,
    VCS_V210 = 25,
    VCS_NV12 = 26,
    VCS_Y800 = 27,
    VCS_P010 = 28,
    VCS_NONE = 29,  // not in the table
};

// Strides and image sizes above this are refused: they do not fit a LONG.
constexpr int64_t kMaxImageBytes = 0x7FFFFFFF;

// The code of the type's subtype; RGB8, RGB4 and RGB1 are grey or colour by their
// palette, the grey-video subtype by its header's bit count. VCS_NONE when unknown.
int SubtypeToColorSpace(const AM_MEDIA_TYPE* mt);

// The code's bit count, compression and planar flag; VFW_E_INVALID_MEDIA_TYPE for a
// code above 28 (planar then FALSE, the others untouched).
HRESULT GetColorSpaceFormat(unsigned code, WORD* bitCount, DWORD* compression, BOOL* planar);

// The code's subtype; GUID_NULL for a code above 28.
const GUID* ColorSpaceToSubtype(unsigned code);

// The code's alignment of width and height; 1 and 1 for a code outside the table.
void GetColorSpaceAlignment(unsigned code, int* x, int* y);

// Stride of the first plane and, when size is not NULL, the image size, computed in 64
// bits. FALSE, with nothing written, for a negative width, or when the stride or the
// size is negative or above kMaxImageBytes.
BOOL ComputeStrideAndSize(unsigned code, int width, int height, WORD bitCount, BOOL planar,
                          int* stride, DWORD* size);

// The stride alone by the same rule; 0 when it is refused.
int ComputeStride(unsigned code, int width, int bitCount, BOOL planar);

// E_POINTER without a stride output; GetColorSpaceFormat's failure; E_INVALIDARG for
// a stride or size that is refused; else S_OK.
HRESULT GetColorSpaceStrideAndSize(unsigned code, int width, int height, int* stride, DWORD* size);

// Aligns width and height to the code (rounding up when roundUp is set), writes them
// out, then the stride, size, bit count and compression. A negative height is a
// top-down picture: for the RGB codes (0 to 10) its magnitude is aligned and the
// aligned height keeps the sign; any other code refuses it. E_INVALIDARG for a
// negative width or a refused height (nothing written), an aligned size of 0 or past
// the int range, an unknown code or a refused stride or size; E_POINTER for a missing
// output (size may be NULL).
HRESULT AlignAndComputeFormat(unsigned code, int width, int height, BOOL roundUp, int* alignedWidth,
                              int* alignedHeight, int* stride, DWORD* size, WORD* bitCount,
                              DWORD* compression);

// RGB32, ARGB32, RGB24, RGB555, RGB565, RGB8, RGB4 or RGB1.
BOOL IsRgbSubtype(const AM_MEDIA_TYPE* mt);
