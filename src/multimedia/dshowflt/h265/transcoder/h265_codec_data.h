// Access to the codec data behind a video format block's header: the H.265 parameter
// sets or hvcC record that a media type carries.
#pragma once

#include "platform/dshow_guids.h"
#include "platform/vt_platform.h"

// The codec data of a video format block, pointing into the block:
//   FORMAT_VideoInfo   at least 88 bytes, biSize - 40 bytes from byte 88;
//   FORMAT_VideoInfo2  at least 112 bytes, biSize - 40 bytes from byte 112;
//   FORMAT_MPEG2Video  at least 136 bytes, cbSequenceHeader bytes from byte 132.
// For MEDIASUBTYPE_V264 a leading 16-bit little-endian count c (1 < c <= length, counting
// itself) narrows the data to the c - 2 bytes behind it.
// E_POINTER for a null argument or a block that is missing; VFW_E_TYPE_NOT_ACCEPTED for
// a block below its minimum, biSize below 40, or codec data that runs past cbFormat;
// VFW_E_INVALID_MEDIA_TYPE for any other format type. On failure *data is null and
// *length 0.
HRESULT GetFormatExtraData(const AM_MEDIA_TYPE* mt, const BYTE** data, DWORD* length);

// As GetFormatExtraData; then, for an ISOMEDIATYPE subtype whose FOURCC names a box
// (hvcC for hvc1, HVC1, hev1, HEV1; avcC for avc1), the payload of the first such box in
// the codec data. VFW_E_INVALID_MEDIA_TYPE when that box has no 32-bit size in front of
// its tag, a size below 8, or a size that runs past the codec data. Codec data without
// the tag, other subtypes and empty codec data are answered unchanged.
HRESULT GetHvcCPayload(const AM_MEDIA_TYPE* mt, const BYTE** data, DWORD* length);
