/*
 * Keeps what each picture format needs in memory in one table, kRows, whose row number is the
 * colour-space code. SubtypeToColorSpace turns a media type into such a code, and the lookup and
 * sizing functions take the code from there. Stride64 holds the stride rule that ComputeStride and
 * ComputeStrideAndSize share, and AlignAndComputeFormat chains alignment, row lookup and sizing.
 * Strides and sizes are worked out in 64 bits and tested against kMaxImageBytes before they are
 * narrowed.
 */
#include "dshowutil/picture/color_space.h"

#include <climits>

#include "dshowutil/picture/grey_palette.h"
#include "dshowutil/media/video_format.h"

namespace {

// subtype is null in the two VGRY rows, so it is read through RowSubtype or tested first. alignX
// and alignY must be at least 1, since AlignAndComputeFormat divides by them.
struct ColorSpaceRow {
    const GUID* subtype;
    WORD bitCount;
    DWORD compression;
    bool planar;
    int alignX;
    int alignY;
};

constexpr DWORD Fcc(char a, char b, char c, char d) {
    return VtFourcc(a, b, c, d);
}

// Indexed by VideoColorSpace.
const ColorSpaceRow kRows[] = {
    {&MEDIASUBTYPE_RGB32, 32, BI_RGB, false, 1, 1},
    {&MEDIASUBTYPE_ARGB32, 32, BI_RGB, false, 1, 1},
    {&MEDIASUBTYPE_RGB24, 24, BI_RGB, false, 1, 1},
    {&MEDIASUBTYPE_RGB555, 16, BI_BITFIELDS, false, 1, 1},
    {&MEDIASUBTYPE_RGB565, 16, BI_BITFIELDS, false, 1, 1},
    {&MEDIASUBTYPE_RGB8, 8, BI_RGB, false, 1, 1},
    {&MEDIASUBTYPE_RGB8, 8, BI_RGB, false, 1, 1},
    {&MEDIASUBTYPE_RGB4, 4, BI_RGB, false, 1, 1},
    {&MEDIASUBTYPE_RGB4, 4, BI_RGB, false, 1, 1},
    {&MEDIASUBTYPE_RGB1, 1, BI_RGB, false, 1, 1},
    {&MEDIASUBTYPE_RGB1, 1, BI_RGB, false, 1, 1},
    {nullptr, 12, VGRY, false, 1, 1},  // the grey-video subtype, made from VGRY
    {nullptr, 16, VGRY, false, 1, 1},
    {&MEDIASUBTYPE_YUY2, 16, Fcc('Y', 'U', 'Y', '2'), false, 2, 1},
    {&MEDIASUBTYPE_UYVY, 16, Fcc('U', 'Y', 'V', 'Y'), false, 2, 1},
    {&MEDIASUBTYPE_YV12, 12, Fcc('Y', 'V', '1', '2'), true, 2, 2},
    {&MEDIASUBTYPE_YVYU, 16, Fcc('Y', 'V', 'Y', 'U'), false, 2, 1},
    {&MEDIASUBTYPE_IYU2, 24, Fcc('I', 'Y', 'U', '2'), false, 1, 1},
    {&MEDIASUBTYPE_IYU1, 12, Fcc('I', 'Y', 'U', '1'), false, 4, 1},
    {&MEDIASUBTYPE_Y41P, 12, Fcc('Y', '4', '1', 'P'), false, 8, 1},
    {&MEDIASUBTYPE_YVU9, 9, Fcc('Y', 'V', 'U', '9'), true, 4, 4},
    {&MEDIASUBTYPE_IY41, 12, Fcc('I', 'Y', '4', '1'), false, 8, 1},
    {&MEDIASUBTYPE_IUYV, 16, Fcc('I', 'U', 'Y', 'V'), false, 2, 1},
    {&MEDIASUBTYPE_I420, 12, Fcc('I', '4', '2', '0'), true, 2, 2},
    {&MEDIASUBTYPE_IYUV, 12, Fcc('I', 'Y', 'U', 'V'), true, 2, 2},
    {&MEDIASUBTYPE_V210, 22, Fcc('V', '2', '1', '0'), false, 6, 1},
    {&MEDIASUBTYPE_NV12, 12, Fcc('N', 'V', '1', '2'), true, 2, 2},
    {&MEDIASUBTYPE_Y800, 8, BI_RGB, false, 1, 1},
    {&MEDIASUBTYPE_P010, 24, Fcc('P', '0', '1', '0'), true, 2, 2},
};
constexpr unsigned kRowCount = sizeof(kRows) / sizeof(kRows[0]);
// A code added to VideoColorSpace without its row, or a row without its code, stops the build
// here. Two swapped rows would not, so their order has to be kept by hand.
static_assert(kRowCount == VCS_NONE, "one row per colour-space code");

const GUID kGreyVideoSubtype = VtFourccGuid(VGRY);

// The caller must have checked code against kRowCount. Both arms name objects that outlive the
// call, so ColorSpaceToSubtype can hand out the address.
const GUID& RowSubtype(unsigned code) {
    return kRows[code].subtype != nullptr ? *kRows[code].subtype : kGreyVideoSubtype;
}

// The grey-video header is read in VIDEOINFOHEADER layout whatever the format type.
int GreyVideoColorSpace(const AM_MEDIA_TYPE* mt) {
    if (mt->pbFormat == nullptr || mt->cbFormat < kVideoInfoSize) {
        return VCS_NONE;
    }
    const BITMAPINFOHEADER* h =
        reinterpret_cast<const BITMAPINFOHEADER*>(mt->pbFormat + kVideoInfoHeaderOffset);
    // Summed in 64 bits because biClrUsed comes from the block: 0x40000000 entries times 4 would
    // wrap to 0 in 32 bits and pass.
    if ((uint64_t)kVideoInfoHeaderOffset + h->biSize + 4 * (uint64_t)h->biClrUsed > mt->cbFormat) {
        return VCS_NONE;
    }
    if (h->biBitCount == 16) {
        return VCS_VGRY16;
    }
    if (h->biBitCount == 12) {
        return VCS_VGRY12;
    }
    return VCS_NONE;
}

bool HasTwoPlaneChromaRule(unsigned code) {
    return code == VCS_YV12 || code == VCS_NV12 || code == VCS_I420 || code == VCS_IYUV ||
           code == VCS_YVU9 || code == VCS_P010;
}

bool Representable(int64_t v) {
    return v >= 0 && v <= kMaxImageBytes;
}

int64_t Stride64(unsigned code, int width, int bitCount, BOOL planar) {
    // Has to precede the planar test: P010 is planar too, but its samples take two bytes each.
    if (code == VCS_P010) {
        return 2 * (int64_t)width;
    }
    if (planar) {
        return width;
    }
    if (code == VCS_V210) {
        // Six pixels fill 16 bytes, and a line ends on a multiple of 128: width 1280 needs 214
        // groups, 3424 bytes, and gets 3456. The bit count plays no part.
        int64_t bytes = ((int64_t)width + 5) / 6 * 16;
        return (bytes + 127) / 128 * 128;
    }
    // RGB24 at width 5 takes 120 bits, rounded up to four DWORDs, so 16 bytes.
    return ((int64_t)width * bitCount + 31) / 32 * 4;
}

}  // namespace

int SubtypeToColorSpace(const AM_MEDIA_TYPE* mt) {
    if (mt == nullptr) {
        return VCS_NONE;
    }
    const GUID& subtype = mt->subtype;
    if (subtype == kGreyVideoSubtype) {
        return GreyVideoColorSpace(mt);
    }
    // The table holds the upper-case V210 subtype, so the lower-case one is mapped by hand.
    if (subtype == MEDIASUBTYPE_v210) {
        return VCS_V210;
    }
    // The paletted subtypes stand in two rows each, grey first. The loop below would return the
    // grey row whatever the palette, so they are settled before it.
    if (subtype == MEDIASUBTYPE_RGB8) {
        return HasGreyPalette(mt) ? VCS_RGB8_GREY : VCS_RGB8;
    }
    if (subtype == MEDIASUBTYPE_RGB4) {
        return HasGreyPalette(mt) ? VCS_RGB4_GREY : VCS_RGB4;
    }
    if (subtype == MEDIASUBTYPE_RGB1) {
        return HasGreyPalette(mt) ? VCS_RGB1_GREY : VCS_RGB1;
    }
    for (unsigned code = 0; code < kRowCount; ++code) {
        if (kRows[code].subtype != nullptr && *kRows[code].subtype == subtype) {
            return (int)code;
        }
    }
    return VCS_NONE;
}

HRESULT GetColorSpaceFormat(unsigned code, WORD* bitCount, DWORD* compression, BOOL* planar) {
    if (code >= kRowCount) {
        if (planar != nullptr) {
            *planar = FALSE;
        }
        return VFW_E_INVALID_MEDIA_TYPE;
    }
    if (bitCount != nullptr) {
        *bitCount = kRows[code].bitCount;
    }
    if (compression != nullptr) {
        *compression = kRows[code].compression;
    }
    if (planar != nullptr) {
        *planar = kRows[code].planar ? TRUE : FALSE;
    }
    return S_OK;
}

const GUID* ColorSpaceToSubtype(unsigned code) {
    if (code >= kRowCount) {
        return &GUID_NULL;
    }
    return &RowSubtype(code);
}

void GetColorSpaceAlignment(unsigned code, int* x, int* y) {
    int ax = 1;
    int ay = 1;
    if (code < kRowCount) {
        ax = kRows[code].alignX;
        ay = kRows[code].alignY;
    }
    if (x != nullptr) {
        *x = ax;
    }
    if (y != nullptr) {
        *y = ay;
    }
}

// Both outputs are stored after the last check, which keeps them untouched on FALSE. The height's
// sign is dropped for the size, so top-down and bottom-up pictures take the same number of bytes.
BOOL ComputeStrideAndSize(unsigned code, int width, int height, WORD bitCount, BOOL planar,
                          int* stride, DWORD* size) {
    // A negative width rounds up to a stride of 0 or more: refused before it does.
    if (width < 0) {
        return FALSE;
    }
    int64_t s = Stride64(code, width, bitCount, planar);
    if (!Representable(s)) {
        return FALSE;
    }
    int64_t total = 0;
    if (size != nullptr) {
        int64_t h = AbsLong(height);
        // Both chroma planes together, each with half the stride and half the lines: YV12 at 5 x 3
        // has 15 luma bytes and 3 x 4 = 12 chroma bytes, 27 in all.
        if (HasTwoPlaneChromaRule(code)) {
            // Chroma lines rounded up: an odd last line has chroma of its own.
            total = s * h + ((s + 1) / 2) * ((h + 1) & ~(int64_t)1);
        } else if (planar) {
            // s x h is below 2^62; times a bit count of up to 16 bits it may not fit.
            if (bitCount != 0 && s * h > (kMaxImageBytes * 8 + 7) / bitCount) {
                return FALSE;
            }
            total = ((int64_t)bitCount * s * h + 7) / 8;
        } else {
            total = s * h;
        }
        if (!Representable(total)) {
            return FALSE;
        }
        *size = (DWORD)total;
    }
    if (stride != nullptr) {
        *stride = (int)s;
    }
    return TRUE;
}

int ComputeStride(unsigned code, int width, int bitCount, BOOL planar) {
    int64_t s = Stride64(code, width, bitCount, planar);
    return Representable(s) ? (int)s : 0;
}

HRESULT GetColorSpaceStrideAndSize(unsigned code, int width, int height, int* stride, DWORD* size) {
    if (stride == nullptr) {
        return E_POINTER;
    }
    WORD bitCount;
    DWORD compression;
    BOOL planar;
    HRESULT hr = GetColorSpaceFormat(code, &bitCount, &compression, &planar);
    if (FAILED(hr)) {
        return hr;
    }
    if (!ComputeStrideAndSize(code, width, height, bitCount, planar, stride, size)) {
        return E_INVALIDARG;
    }
    return S_OK;
}

// The outputs fill in stages: the aligned size comes first and stays written if a later step
// fails, the stride and size follow, and the bit count and compression are stored on success
// alone.
HRESULT AlignAndComputeFormat(unsigned code, int width, int height, BOOL roundUp, int* alignedWidth,
                              int* alignedHeight, int* stride, DWORD* size, WORD* bitCount,
                              DWORD* compression) {
    if (alignedWidth == nullptr || alignedHeight == nullptr || stride == nullptr ||
        bitCount == nullptr || compression == nullptr) {
        return E_POINTER;
    }
    // A negative height is a top-down picture, which only the RGB formats have; no
    // format has a negative width.
    bool topDown = height < 0;
    if (width < 0 || (topDown && code > VCS_RGB1)) {
        return E_INVALIDARG;
    }
    int x;
    int y;
    GetColorSpaceAlignment(code, &x, &y);
    // Unsigned arithmetic, so that rounding up near the top wraps instead of overflowing.
    unsigned w = (unsigned)width;
    // Negating as unsigned is defined for INT_MIN too: it gives 2^31, which the range test below
    // refuses.
    unsigned h = topDown ? 0u - (unsigned)height : (unsigned)height;
    // With YV12's 2 x 2 alignment, 5 x 3 becomes 6 x 4 when rounding up and 4 x 2 otherwise; the
    // remainder is cut off below in both cases.
    if (roundUp) {
        w += (unsigned)x - 1;
        h += (unsigned)y - 1;
    }
    w -= w % (unsigned)x;
    h -= h % (unsigned)y;
    if (w > INT_MAX || h > INT_MAX) {
        return E_INVALIDARG;  // wrapped past the top: no picture size
    }
    *alignedWidth = (int)w;
    *alignedHeight = topDown ? -(int)h : (int)h;
    // Rounding down can empty a small picture: a 1 x 1 YV12 ends as 0 x 0 and fails here.
    if (w == 0 || h == 0) {
        return E_INVALIDARG;
    }
    WORD bits;
    DWORD fourcc;
    BOOL planar;
    if (FAILED(GetColorSpaceFormat(code, &bits, &fourcc, &planar))) {
        return E_INVALIDARG;
    }
    if (!ComputeStrideAndSize(code, (int)w, (int)h, bits, planar, stride, size)) {
        return E_INVALIDARG;
    }
    *bitCount = bits;
    *compression = fourcc;
    return S_OK;
}

BOOL IsRgbSubtype(const AM_MEDIA_TYPE* mt) {
    if (mt == nullptr) {
        return FALSE;
    }
    const GUID& s = mt->subtype;
    return s == MEDIASUBTYPE_RGB32 || s == MEDIASUBTYPE_ARGB32 || s == MEDIASUBTYPE_RGB24 ||
           s == MEDIASUBTYPE_RGB555 || s == MEDIASUBTYPE_RGB565 || s == MEDIASUBTYPE_RGB8 ||
           s == MEDIASUBTYPE_RGB4 || s == MEDIASUBTYPE_RGB1;
}
