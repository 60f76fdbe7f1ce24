// The DirectShow GUIDs, result codes and format-block layouts that the media-type
// code needs. The Windows build takes them from mingw-w64 (<uuids.h>, <vfwmsgs.h>,
// <amvideo.h>); the host build gets the same published values written here.
// Identifiers that mingw lacks, and the library's own, are defined once below for
// both builds.
#pragma once

#include "platform/vt_platform.h"

#ifdef _WIN32

#include <uuids.h>
#include <vfwmsgs.h>

#else  // host build

// FOURCC subtypes share the base GUID XXXXXXXX-0000-0010-8000-00AA00389B71.
#define VT_FOURCC_GUID(fcc)                                \
    {                                                      \
        (fcc), 0x0000, 0x0010, {                           \
            0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71 \
        }                                                  \
    }

inline constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

inline constexpr GUID MEDIATYPE_Video = VT_FOURCC_GUID(0x73646976);  // 'vids'
inline constexpr GUID MEDIATYPE_Audio = VT_FOURCC_GUID(0x73647561);  // 'auds'

inline constexpr GUID MEDIASUBTYPE_YUY2 = VT_FOURCC_GUID(0x32595559);
inline constexpr GUID MEDIASUBTYPE_UYVY = VT_FOURCC_GUID(0x59565955);
inline constexpr GUID MEDIASUBTYPE_YV12 = VT_FOURCC_GUID(0x32315659);
inline constexpr GUID MEDIASUBTYPE_NV12 = VT_FOURCC_GUID(0x3231564E);
inline constexpr GUID MEDIASUBTYPE_IYUV = VT_FOURCC_GUID(0x56555949);
inline constexpr GUID MEDIASUBTYPE_RGB24 = {
    0xE436EB7D, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};

// The RGB subtypes and WAVE share the tail of E436EBxx-524F-11CE-9F53-0020AF0BA770.
#define VT_E436EB_GUID(d1)                                 \
    {                                                      \
        (d1), 0x524F, 0x11CE, {                            \
            0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70 \
        }                                                  \
    }
inline constexpr GUID MEDIASUBTYPE_RGB1 = VT_E436EB_GUID(0xE436EB78);
inline constexpr GUID MEDIASUBTYPE_RGB4 = VT_E436EB_GUID(0xE436EB79);
inline constexpr GUID MEDIASUBTYPE_RGB8 = VT_E436EB_GUID(0xE436EB7A);
inline constexpr GUID MEDIASUBTYPE_RGB565 = VT_E436EB_GUID(0xE436EB7B);
inline constexpr GUID MEDIASUBTYPE_RGB555 = VT_E436EB_GUID(0xE436EB7C);
inline constexpr GUID MEDIASUBTYPE_RGB32 = VT_E436EB_GUID(0xE436EB7E);
inline constexpr GUID MEDIASUBTYPE_ARGB32 = {
    0x773C9AC0, 0x3274, 0x11D0, {0xB7, 0x24, 0x00, 0xAA, 0x00, 0x6C, 0x1A, 0x01}};
inline constexpr GUID MEDIASUBTYPE_YVYU = VT_FOURCC_GUID(0x55595659);
inline constexpr GUID MEDIASUBTYPE_YUYV = VT_FOURCC_GUID(0x56595559);
inline constexpr GUID MEDIASUBTYPE_ARGB1555 = {
    0x297C55AF, 0xE209, 0x4CB3, {0xB7, 0x57, 0xC7, 0x6D, 0x6B, 0x9C, 0x88, 0xA8}};
inline constexpr GUID MEDIASUBTYPE_PCM = VT_FOURCC_GUID(0x00000001);
inline constexpr GUID MEDIASUBTYPE_WAVE = VT_E436EB_GUID(0xE436EB8B);
inline constexpr GUID MEDIASUBTYPE_Y41P = VT_FOURCC_GUID(0x50313459);
inline constexpr GUID MEDIASUBTYPE_YVU9 = VT_FOURCC_GUID(0x39555659);

inline constexpr GUID FORMAT_VideoInfo = {
    0x05589F80, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};
inline constexpr GUID FORMAT_WaveFormatEx = {
    0x05589F81, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};
inline constexpr GUID FORMAT_MPEGVideo = {
    0x05589F82, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};
inline constexpr GUID FORMAT_VideoInfo2 = {
    0xF72A76A0, 0xEB0A, 0x11D0, {0xAC, 0xE4, 0x00, 0x00, 0xC0, 0xCC, 0x16, 0xBA}};
inline constexpr GUID FORMAT_MPEG2Video = {
    0xE06D80E3, 0xDB46, 0x11CF, {0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA}};

// vfwmsgs.h
constexpr HRESULT VFW_E_INVALIDMEDIATYPE = (HRESULT)0x80040200;
constexpr HRESULT VFW_E_INVALID_MEDIA_TYPE = (HRESULT)0x80040248;
constexpr HRESULT VFW_E_TYPE_NOT_ACCEPTED = (HRESULT)0x8004022A;

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

struct TRUECOLORINFO {
    DWORD dwBitMasks[3];
    RGBQUAD bmiColors[256];
};

// A VIDEOINFOHEADER with room behind its header for a full palette or the masks.
struct VIDEOINFO {
    RECT rcSource;
    RECT rcTarget;
    DWORD dwBitRate;
    DWORD dwBitErrorRate;
    REFERENCE_TIME AvgTimePerFrame;
    BITMAPINFOHEADER bmiHeader;
    union {
        RGBQUAD bmiColors[256];
        DWORD dwBitMasks[3];
        TRUECOLORINFO TrueColorInfo;
    };
};

struct MPEG1VIDEOINFO {
    VIDEOINFOHEADER hdr;
    DWORD dwStartTimeCode;
    DWORD cbSequenceHeader;
    BYTE bSequenceHeader[1];
};

#endif  // _WIN32

static_assert(sizeof(MPEG1VIDEOINFO) == 104, "MPEG1VIDEOINFO layout");
static_assert(offsetof(MPEG1VIDEOINFO, bSequenceHeader) == 96, "MPEG1VIDEOINFO layout");
static_assert(offsetof(VIDEOINFO, bmiColors) == 88, "VIDEOINFO layout");
static_assert(sizeof(RGBQUAD) == 4, "RGBQUAD layout");

// A FOURCC as the little-endian DWORD that biCompression and GUID Data1 hold.
constexpr DWORD VtFourcc(char a, char b, char c, char d) {
    return (DWORD)(BYTE)a | ((DWORD)(BYTE)b << 8) | ((DWORD)(BYTE)c << 16) | ((DWORD)(BYTE)d << 24);
}

// The subtype GUID of a FOURCC (the FOURCC base GUID with Data1 = fcc).
constexpr GUID VtFourccGuid(DWORD fcc) {
    return GUID{fcc, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

// FOURCC subtypes that mingw-w64's uuids.h does not name.
inline constexpr GUID MEDIASUBTYPE_I420 = VtFourccGuid(VtFourcc('I', '4', '2', '0'));
inline constexpr GUID MEDIASUBTYPE_IYU1 = VtFourccGuid(VtFourcc('I', 'Y', 'U', '1'));
inline constexpr GUID MEDIASUBTYPE_IYU2 = VtFourccGuid(VtFourcc('I', 'Y', 'U', '2'));
inline constexpr GUID MEDIASUBTYPE_IY41 = VtFourccGuid(VtFourcc('I', 'Y', '4', '1'));
inline constexpr GUID MEDIASUBTYPE_IUYV = VtFourccGuid(VtFourcc('I', 'U', 'Y', 'V'));
inline constexpr GUID MEDIASUBTYPE_V210 = VtFourccGuid(VtFourcc('V', '2', '1', '0'));
inline constexpr GUID MEDIASUBTYPE_v210 = VtFourccGuid(VtFourcc('v', '2', '1', '0'));
inline constexpr GUID MEDIASUBTYPE_Y800 = VtFourccGuid(VtFourcc('Y', '8', '0', '0'));
inline constexpr GUID MEDIASUBTYPE_P010 = VtFourccGuid(VtFourcc('P', '0', '1', '0'));

// Ours, not a published identifier: the format type of the library's grey-video
// block, a VIDEOINFOHEADER layout at the start of a block of at least 144 bytes.
inline constexpr GUID FORMAT_VGRYVideoInfo = {
    0x9A9C30B1, 0xD106, 0x425E, {0x83, 0x3F, 0x3F, 0x1B, 0x6C, 0xE9, 0x60, 0x1B}};

// Ours: the biCompression FOURCC of the library's grey-video pictures.
constexpr DWORD VGRY = VtFourcc('V', 'G', 'R', 'Y');

#ifdef _WIN32
// The editing services' Sample Grabber and Null Renderer (qedit), which mingw-w64's
// headers name only by interface.
inline constexpr GUID CLSID_SampleGrabber = {
    0xC1F400A0, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};
inline constexpr GUID CLSID_NullRenderer = {
    0xC1F400A4, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};
#endif
