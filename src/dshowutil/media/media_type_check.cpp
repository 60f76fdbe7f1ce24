/*
 * Decides whether a media type is acceptable under a mask of allowed formats, and holds two small
 * helpers for frame times and row order. The video check first filters on format type, mask and
 * major type, then finds the bitmap header and lets the row for the subtype judge bit count,
 * compression, masks and dimensions. The audio check needs only the wave format block.
 */
#include "dshowutil/media/media_type_check.h"

#include <cstring>

#include "dshowutil/picture/frame_time.h"
#include "dshowutil/picture/grey_palette.h"
#include "dshowutil/picture/palette.h"
#include "dshowutil/media/video_format.h"
#include "platform/dshow_guids.h"

namespace {

// 29.97 frames per second as some sources round it, and as the rest do.
constexpr REFERENCE_TIME k2997Rounded = 333667;
constexpr REFERENCE_TIME k2997 = 333666;

// The field order is that of the masks in a BI_BITFIELDS block, because ReadMasks fills the struct
// with one copy.
struct ColourMasks {
    DWORD red, green, blue;
};

// The three masks behind the header, when the header is complete and they lie inside
// the block.
bool ReadMasks(const AM_MEDIA_TYPE* mt, const BITMAPINFOHEADER* h, ColourMasks* masks) {
    if (h->biSize < kBitmapHeaderSize) {
        return false;
    }
    // h must point into mt's own block, as the offset is measured from its start. In a
    // VIDEOINFOHEADER block with a 40-byte header the masks start at 48 + 40 = 88, so the block
    // needs 100 bytes. The 64-bit sum cannot wrap on a huge biSize.
    uint64_t offset = (uint64_t)((const BYTE*)h - mt->pbFormat) + h->biSize;
    if (offset + kBitMasksSize > mt->cbFormat) {
        return false;
    }
    std::memcpy(masks, mt->pbFormat + offset, kBitMasksSize);
    return true;
}

bool HasMasks(const AM_MEDIA_TYPE* mt, const BITMAPINFOHEADER* h, DWORD red, DWORD green,
              DWORD blue) {
    ColourMasks m;
    return ReadMasks(mt, h, &m) && m.red == red && m.green == green && m.blue == blue;
}

// The bit test also holds for the negative heights of top-down pictures: -480 is even, -481 is
// not.
bool Even(LONG v) {
    return (v & 1) == 0;
}

// The RGB rows: BI_RGB at the bit count, or BI_BITFIELDS with the standard masks.
bool RgbOrMasks(const AM_MEDIA_TYPE* mt, const BITMAPINFOHEADER* h, WORD bits, DWORD red,
                DWORD green, DWORD blue) {
    if (h->biBitCount != bits) {
        return false;
    }
    // The masks are read only for BI_BITFIELDS; a BI_RGB header need not have any behind it.
    return h->biCompression == BI_RGB ||
           (h->biCompression == BI_BITFIELDS && HasMasks(mt, h, red, green, blue));
}

// The decision of the first row, in the table's order, whose bit is set and whose
// subtype matches; -1 when none matches.
int Decide(const AM_MEDIA_TYPE* mt, const BITMAPINFOHEADER* h, DWORD mask) {
    const GUID& s = mt->subtype;
    const GUID greyVideo = VtFourccGuid(VGRY);
    // A row that matches the subtype is final: when its format test fails the answer is 0, and no
    // later row is tried.
    if ((mask & ACCEPT_RGB32) && (s == MEDIASUBTYPE_RGB32 || s == MEDIASUBTYPE_ARGB32)) {
        return RgbOrMasks(mt, h, 32, 0xFF0000, 0xFF00, 0xFF);
    }
    if ((mask & ACCEPT_RGB24) && s == MEDIASUBTYPE_RGB24) {
        return h->biBitCount == 24 && h->biCompression == BI_RGB;
    }
    if ((mask & (ACCEPT_RGB8 | ACCEPT_RGB8_GREY)) && s == MEDIASUBTYPE_RGB8) {
        if (h->biBitCount != 8 || h->biCompression != BI_RGB) {
            return 0;
        }
        // ACCEPT_RGB8 takes any palette and wins when both bits are set. With ACCEPT_RGB8_GREY
        // alone the palette must be grey.
        return (mask & ACCEPT_RGB8) || HasGreyPalette(mt);
    }
    if ((mask & ACCEPT_RGB565) && s == MEDIASUBTYPE_RGB565) {
        // BI_RGB is not enough here, since at 16 bits it means the 5-5-5 layout; only the masks
        // tell 5-6-5 apart.
        return h->biBitCount == 16 && h->biCompression == BI_BITFIELDS &&
               HasMasks(mt, h, 0xF800, 0x7E0, 0x1F);
    }
    if ((mask & ACCEPT_RGB555) && (s == MEDIASUBTYPE_RGB555 || s == MEDIASUBTYPE_ARGB1555)) {
        return RgbOrMasks(mt, h, 16, 0x7C00, 0x3E0, 0x1F);
    }
    if ((mask & ACCEPT_YUY2) && s == MEDIASUBTYPE_YUY2) {
        return h->biBitCount == 16 && Even(h->biWidth);
    }
    if ((mask & ACCEPT_UYVY) && s == MEDIASUBTYPE_UYVY) {
        return h->biBitCount == 16 && Even(h->biWidth);
    }
    if ((mask & ACCEPT_YUYV) && s == MEDIASUBTYPE_YUYV) {
        return h->biBitCount == 16 && Even(h->biWidth);
    }
    if ((mask & ACCEPT_YV12) && s == MEDIASUBTYPE_YV12) {
        // YV12 halves its chroma in both directions, so the height must be even too, unlike the
        // packed formats above.
        return h->biBitCount == 12 && Even(h->biWidth) && Even(h->biHeight);
    }
    if ((mask & ACCEPT_IYU2) && s == MEDIASUBTYPE_IYU2) {
        return h->biBitCount == 24;
    }
    if ((mask & (ACCEPT_VGRY12 | ACCEPT_VGRY16)) && s == greyVideo) {
        // Each depth needs its own bit: a 12-bit type under ACCEPT_VGRY16 alone gives 0.
        return (h->biBitCount == 16 && (mask & ACCEPT_VGRY16)) ||
               (h->biBitCount == 12 && (mask & ACCEPT_VGRY12));
    }
    return -1;
}

}  // namespace

HRESULT CheckVideoMediaType(const AM_MEDIA_TYPE* mt, DWORD mask, int formatMode) {
    if (mt == nullptr) {
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    // Any formatMode other than the two exclusive values lets both format types through.
    bool formatPasses =
        (mt->formattype == FORMAT_VideoInfo2 && formatMode != CHECK_VIDEOINFO_ONLY) ||
        (mt->formattype == FORMAT_VideoInfo && formatMode != CHECK_VIDEOINFO2_ONLY);
    if (!formatPasses || (mask & ACCEPT_VIDEO_ANY) == 0 || mt->majortype != MEDIATYPE_Video) {
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    const BITMAPINFOHEADER* h = GetBitmapInfoHeader(mt);
    if (h == nullptr) {
        return VFW_E_INVALID_MEDIA_TYPE;
    }
    // Both 0 (row matched, format wrong) and -1 (no row) are refusals, so the test is for exactly
    // 1 rather than for non-zero.
    return Decide(mt, h, mask) == 1 ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CheckAudioMediaType(const AM_MEDIA_TYPE* mt, DWORD mask) {
    // The order matters: the block is known to exist and to hold a whole WAVEFORMATEX before the
    // format tag is read from its first two bytes below.
    if (mt == nullptr || mt->majortype != MEDIATYPE_Audio ||
        mt->formattype != FORMAT_WaveFormatEx || mt->pbFormat == nullptr ||
        mt->cbFormat < kWaveFormatExSize) {
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    if (mask & ACCEPT_AUDIO_ANY) {
        return S_OK;
    }
    if (mask & ACCEPT_AUDIO_PCM) {
        WORD formatTag;
        std::memcpy(&formatTag, mt->pbFormat, sizeof(formatTag));
        if ((mt->subtype == MEDIASUBTYPE_PCM || mt->subtype == MEDIASUBTYPE_WAVE) &&
            formatTag == kWaveFormatPcm) {
            return S_OK;
        }
    }
    return VFW_E_TYPE_NOT_ACCEPTED;
}

BOOL Normalize2997FrameTime(AM_MEDIA_TYPE* mt) {
    // Only the exact value is changed. In 100 ns units 333667 is about 29.97000 frames per second
    // and 333666 about 29.97009, so types differing only in this rounding end up with the same
    // frame time.
    if (GetAvgTimePerFramePtr(mt) == nullptr || GetAvgTimePerFrame(mt) != k2997Rounded) {
        return FALSE;
    }
    SetAvgTimePerFrame(mt, k2997);
    return TRUE;
}

// Copies row by row from the far end: with three rows, destination row 0 comes from source row 2.
// The buffers must not overlap, as an in-place flip would overwrite rows still to be read. Both
// use rowBytes as their stride, so any padding has to be included in it. Zero or negative rows
// copy nothing.
void FlipRows(BYTE* dst, const BYTE* src, unsigned rowBytes, int rows) {
    for (int i = 0; i < rows; ++i) {
        std::memcpy(dst + (size_t)i * rowBytes, src + (size_t)(rows - 1 - i) * rowBytes, rowBytes);
    }
}
