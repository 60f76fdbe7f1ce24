// The tolerant media-type comparison behind CMediaType::operator== and
// CMediaType::MatchesPartial (both defined in media_type_match.cpp): two video
// format blocks are equal when they describe the same picture.
#pragma once

#include "baseclasses/media_type.h"
#include "platform/vt_platform.h"

// An AvgTimePerFrame of 0 is taken as this frame time before comparing.
constexpr REFERENCE_TIME kDefaultFrameTime = 333333;
// Two frame times match when they differ by at most this much.
constexpr uint64_t kFrameTimeTolerance = 1;

// Whether two video formats describe the same picture: aspect, header, frame time
// and rectangles. FALSE when either cannot be read.
BOOL SameVideoFormat(const AM_MEDIA_TYPE* a, const AM_MEDIA_TYPE* b);

// Equal field by field, or both the whole picture of `header` (a right or bottom of
// 0 counts as the whole width or height).
BOOL SameRect(const RECT* r1, const RECT* r2, const BITMAPINFOHEADER* header);

// Equal lengths and bytes; two blocks of length 0 are equal whatever their pointers.
BOOL IsSameFormatBlock(ULONG cbA, const BYTE* pbA, ULONG cbB, const BYTE* pbB);
