// Picture size, aspect, visible part and stride of a video media type.
#pragma once

#include "platform/vt_platform.h"

// Width and height (signed) from the block's header; the aspect is the header's size
// for the header-first layouts and dwPictAspectRatioX/Y for VIDEOINFOHEADER2 and
// MPEG2VIDEOINFO. E_UNEXPECTED without a block or for a block shorter than its
// layout's header; E_INVALIDARG for a format type that is not video.
HRESULT GetVideoSizeAndAspect(const AM_MEDIA_TYPE* mt, int* width, int* height, int* aspectX,
                              int* aspectY);

// The pixel aspect that shows the picture at its aspect (SarFromSizes).
HRESULT GetSampleAspectRatio(const AM_MEDIA_TYPE* mt, int* sarX, int* sarY);

// An RGB subtype whose picture is stored bottom row first (biHeight above 0).
BOOL IsBottomUpRgb(const AM_MEDIA_TYPE* mt);

// The image size of the picture with width and height rounded up to the subtype's
// alignment; VFW_E_INVALID_MEDIA_TYPE for a subtype without a colour-space code.
HRESULT GetAlignedImageSize(const AM_MEDIA_TYPE* mt, DWORD* size);

// Win32 IsRectEmpty: no area.
BOOL IsEmptyRect(const RECT* rect);

// The rectangle's size bounded by maxWidth x maxHeight; the maximum for an empty one.
void ClipRectSize(const RECT* rect, int maxWidth, int maxHeight, int* width, int* height);

// The rectangle's visible size within the header's picture, the stride of the
// header's first plane (0 when it does not fit a LONG) and its rows.
void GetRectFrameGeometry(const RECT* rect, const BITMAPINFOHEADER* header, int* width, int* height,
                          int* stride, int* rows);

// GetRectFrameGeometry with the block's rcTarget and header; E_INVALIDARG for a
// non-video format type or a block shorter than its layout.
HRESULT GetFrameGeometry(const AM_MEDIA_TYPE* mt, int* width, int* height, int* stride, int* rows);

// Copies rcSource and rcTarget out (empty rectangles when the type has neither) and
// tells whether either one, when not empty, differs from the whole picture.
BOOL HasCropping(const AM_MEDIA_TYPE* mt, RECT* rcSource, RECT* rcTarget);
