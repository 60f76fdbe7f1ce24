#include "dshowutil/picture/video_media_type.h"

#include <cstring>

#include "dshowutil/picture/color_space.h"
#include "dshowutil/picture/palette.h"
#include "dshowutil/media/video_format.h"
#include "platform/dshow_guids.h"

namespace {

// 100-ns units per second times bits per byte.
constexpr int64_t kBitsPerByteSecond = 8 * 10000000LL;

const BYTE kWindowsColors[16][3] = {
    {0, 0, 0},     {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128}, {128, 0, 128},
    {0, 128, 128}, {128, 128, 128}, {192, 192, 192}, {255, 0, 0},     {0, 255, 0}, {255, 255, 0},
    {0, 0, 255},   {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
};

void SetEntry(RGBQUAD* e, int red, int green, int blue) {
    e->rgbRed = (BYTE)red;
    e->rgbGreen = (BYTE)green;
    e->rgbBlue = (BYTE)blue;
    e->rgbReserved = 0;
}

bool IsGreyCode(unsigned code) {
    return code == VCS_RGB8_GREY || code == VCS_RGB4_GREY || code == VCS_RGB1_GREY;
}

// round(255 x level / 7) for the 3-bit red and green levels of the colour cube.
int CubeLevel(int level) {
    return (255 * level * 2 + 7) / 14;
}

}  // namespace

DWORD BitRateFromImageSize(DWORD imageSize, REFERENCE_TIME frameTime) {
    if (frameTime <= 0) {
        return 0;
    }
    // imageSize x 8e7 fits 64 bits; rounded to the nearest as MulDiv rounds.
    uint64_t product = (uint64_t)imageSize * kBitsPerByteSecond;
    uint64_t rate = (product + (uint64_t)frameTime / 2) / (uint64_t)frameTime;
    return rate > 0xFFFFFFFFu ? 0xFFFFFFFFu : (DWORD)rate;
}

void WriteColorSpacePalette(unsigned code, WORD bitCount, RGBQUAD* palette) {
    int n = 1 << bitCount;
    if (bitCount == 1) {
        SetEntry(&palette[0], 0, 0, 0);
        SetEntry(&palette[1], 255, 255, 255);
    } else if (IsGreyCode(code)) {
        for (int i = 0; i < n; ++i) {
            int level = i * 255 / (n - 1);
            SetEntry(&palette[i], level, level, level);
        }
    } else if (bitCount == 8) {
        for (int i = 0; i < n; ++i) {
            SetEntry(&palette[i], CubeLevel(i / 32), CubeLevel((i / 4) % 8), 85 * (i % 4));
        }
    } else if (bitCount == 4) {
        for (int i = 0; i < n; ++i) {
            SetEntry(&palette[i], kWindowsColors[i][0], kWindowsColors[i][1], kWindowsColors[i][2]);
        }
    } else {
        std::memset(palette, 0, (size_t)n * sizeof(RGBQUAD));
    }
}

HRESULT CreateVideoMediaType(CMediaType* mt, const GUID* subtype, int width, int height,
                             REFERENCE_TIME AvgTimePerFrame, unsigned code) {
    if (mt == nullptr || subtype == nullptr) {
        return E_POINTER;
    }
    int w, h, stride;
    DWORD imageSize = 0;
    WORD bitCount;
    DWORD compression;
    HRESULT hr = AlignAndComputeFormat(code, width, height, FALSE, &w, &h, &stride, &imageSize,
                                       &bitCount, &compression);
    if (FAILED(hr)) {
        return hr;
    }
    bool masks = code == VCS_RGB555 || code == VCS_RGB565;
    bool palette = !masks && bitCount <= kMaxPaletteBitCount;
    ULONG trailing = masks ? kBitMasksSize : (palette ? kPaletteEntrySize << bitCount : 0);
    ULONG headerOffset;
    ULONG structSize;
    if (mt->formattype == FORMAT_VideoInfo) {
        headerOffset = kVideoInfoHeaderOffset;
        structSize = kVideoInfoSize;
    } else if (mt->formattype == FORMAT_VideoInfo2) {
        headerOffset = kVideoInfo2HeaderOffset;
        structSize = kVideoInfo2Size;
    } else {
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    BYTE* block = mt->AllocFormatBuffer(structSize + trailing);
    if (block == nullptr) {
        return E_OUTOFMEMORY;
    }
    std::memset(block, 0, structSize + trailing);
    // Both layouts begin with the same five fields.
    // A top-down RGB picture (negative height) has the rectangles of its size.
    const int lines = h < 0 ? -h : h;
    VIDEOINFOHEADER* vih = reinterpret_cast<VIDEOINFOHEADER*>(block);
    vih->rcSource = RECT{0, 0, w, lines};
    vih->rcTarget = vih->rcSource;
    vih->AvgTimePerFrame = AvgTimePerFrame;
    vih->dwBitRate = BitRateFromImageSize(imageSize, AvgTimePerFrame);
    vih->dwBitErrorRate = 0;
    if (mt->formattype == FORMAT_VideoInfo2) {
        VIDEOINFOHEADER2* vih2 = reinterpret_cast<VIDEOINFOHEADER2*>(block);
        vih2->dwPictAspectRatioX = (DWORD)w;
        vih2->dwPictAspectRatioY = (DWORD)lines;
    }
    BITMAPINFOHEADER* bih = reinterpret_cast<BITMAPINFOHEADER*>(block + headerOffset);
    bih->biSize = kBitmapHeaderSize;
    bih->biWidth = w;
    bih->biHeight = h;
    bih->biPlanes = 1;
    bih->biBitCount = bitCount;
    bih->biCompression = compression;
    bih->biSizeImage = imageSize;
    BYTE* tail = block + headerOffset + kBitmapHeaderSize;
    if (masks) {
        std::memcpy(tail, code == VCS_RGB555 ? kRgb555Masks : kRgb565Masks, kBitMasksSize);
    } else if (palette) {
        WriteColorSpacePalette(code, bitCount, reinterpret_cast<RGBQUAD*>(tail));
        bih->biClrUsed = 1u << bitCount;
    }
    mt->SetType(&MEDIATYPE_Video);
    mt->SetSubtype(subtype);
    mt->SetTemporalCompression(FALSE);
    mt->SetSampleSize(imageSize);
    return S_OK;
}
