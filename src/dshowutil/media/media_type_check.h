// Whether a proposed video or audio type is one of the formats a filter accepts,
// selected by a mask of accepted formats.
#pragma once

#include "platform/vt_platform.h"

enum : DWORD {
    ACCEPT_RGB8_GREY = 0x0001,
    ACCEPT_RGB8 = 0x0002,
    ACCEPT_RGB555 = 0x0004,
    ACCEPT_RGB565 = 0x0008,
    ACCEPT_RGB24 = 0x0010,
    ACCEPT_RGB32 = 0x0020,
    ACCEPT_YUY2 = 0x0040,
    ACCEPT_UYVY = 0x0080,
    ACCEPT_YV12 = 0x0100,
    ACCEPT_VGRY12 = 0x0200,
    ACCEPT_VGRY16 = 0x0400,
    ACCEPT_YUYV = 0x0800,
    ACCEPT_IYU2 = 0x1000,
    ACCEPT_VIDEO_ANY = 0x1FFF,
    ACCEPT_AUDIO_ANY = 0x10000,
    ACCEPT_AUDIO_PCM = 0x20000,
};

// Format mode of CheckVideoMediaType: which of the two VIDEOINFO layouts pass.
enum : int {
    CHECK_VIDEOINFO_ONLY = 0,
    CHECK_VIDEOINFO2_ONLY = 1,
    CHECK_VIDEOINFO_EITHER = 2,
};

// Bytes of a WAVEFORMATEX.
constexpr ULONG kWaveFormatExSize = 18;
constexpr WORD kWaveFormatPcm = 1;

// S_OK when the type is a video type of an accepted subtype whose header meets the
// subtype's conditions; VFW_E_INVALID_MEDIA_TYPE without a readable header;
// VFW_E_TYPE_NOT_ACCEPTED otherwise. Colour masks are read only from a header of at
// least 40 bytes whose masks lie inside the block.
HRESULT CheckVideoMediaType(const AM_MEDIA_TYPE* mt, DWORD mask, int formatMode);

// S_OK for an audio type with a WAVEFORMATEX block that the mask accepts; else
// VFW_E_TYPE_NOT_ACCEPTED.
HRESULT CheckAudioMediaType(const AM_MEDIA_TYPE* mt, DWORD mask);

// A frame time of exactly 333667 becomes 333666 (TRUE); anything else is left (FALSE).
BOOL Normalize2997FrameTime(AM_MEDIA_TYPE* mt);

// Destination row i = source row rows - 1 - i; nothing for rows <= 0. The buffers
// must not overlap.
void FlipRows(BYTE* dst, const BYTE* src, unsigned rowBytes, int rows);
