// A media type's video format copied into a caller's fixed-size record.
#pragma once

#include "platform/dshow_guids.h"
#include "platform/vt_platform.h"

// A VIDEOINFOHEADER2 with room behind its header for a full palette.
struct VideoInfo2Record {
    VIDEOINFOHEADER2 hdr;
    RGBQUAD bmiColors[256];
};

// The format as a VIDEOINFO record: FORMAT_VideoInfo (at least 88 bytes) and grey
// video (at least 144) copy their first 88 bytes, withTrailing with the palette of a
// FORMAT_VideoInfo block that holds all of it; FORMAT_VideoInfo2 (at least 112) as
// FillVideoInfoFromVideoInfo2 without aspect correction; FORMAT_MPEG2Video (at least
// 136) its leading fields and 40-byte header. E_INVALIDARG for shorter blocks and for
// headers or trailing data that do not fit the block or the record; E_POINTER
// without a block; VFW_E_INVALID_MEDIA_TYPE for other format types.
HRESULT GetVideoInfoHeader(const AM_MEDIA_TYPE* mt, VIDEOINFO* record, BOOL withTrailing);

// The format as a VIDEOINFOHEADER2 record: FORMAT_VideoInfo (at least 88 bytes) as
// FillVideoInfo2FromVideoInfo; FORMAT_VideoInfo2 (at least 112) its first 112 bytes,
// withPalette with a palette that the block holds all of; FORMAT_MPEG2Video (at least
// 136) its leading VIDEOINFOHEADER2. The palette is read behind a 40-byte header, as
// the layout places it, whatever biSize says (at least 40, inside the block).
// E_INVALIDARG for shorter blocks, headers or palettes that do not fit, and other
// format types; E_POINTER without a block.
HRESULT GetVideoInfoHeader2(const AM_MEDIA_TYPE* mt, VideoInfo2Record* record, BOOL withPalette);
