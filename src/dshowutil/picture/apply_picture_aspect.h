// Carrying a VIDEOINFOHEADER2 type's display settings over to another video type.
#pragma once

#include "platform/vt_platform.h"

// src must be FORMAT_VideoInfo2 of at least 112 bytes (E_UNEXPECTED; E_POINTER without
// a block). A VIDEOINFOHEADER2 destination (at least 112 bytes) gets the interlace,
// copy-protection and control flags and, unless the source has square pixels, its
// aspect. A header-first destination (at least 88 bytes) gets a picture widened or
// heightened to the source's aspect, aligned for its subtype, with its rectangles,
// biSizeImage and sample size; E_INVALIDARG when the source's aspect gives no picture
// size (a term that overflows). Another or shorter destination: E_INVALIDARG. A source
// aspect with a 0 term leaves the destination as it is. The destination is unchanged
// on every failure.
HRESULT ApplyPictureAspect(AM_MEDIA_TYPE* dst, const AM_MEDIA_TYPE* src);
