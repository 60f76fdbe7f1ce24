// Probes that read the start of slice segment headers (H.265 7.3.6.1) with a scanner's
// SPS and PPS records. The answers are PictureType codes: 1 I (a sync point), 2 P, 3 B,
// 6 other.
#pragma once

#include "hevc/syntax/picture_type.h"
#include "platform/vt_platform.h"

class CMiniParserH265;

// One NAL unit from its header: fewer than 5 bytes or a failed parse 6; 3 when it is not
// the first slice segment of a picture; else the slice_type's picture type.
int GetSlicePictureType(const CMiniParserH265* scanner, const BYTE* nal, int len);
// Annex B data that begins with a start code (two or more zero bytes, then 01, then at
// least one byte), else 6. An IRAP unit (types 16 to 23) or a VPS gives 1; a slice of
// types 0 to 9 is judged as GetSlicePictureType judges it; any other unit moves on to the
// next start code, and the last unit is judged when none follows.
int GetAccessUnitPictureType(const CMiniParserH265* scanner, const BYTE* data, int len);
// One NAL unit from its header: fewer than 5 bytes 0; a failed parse 6; else
// first_slice_segment_in_pic_flag.
int IsFirstSliceSegment(const CMiniParserH265* scanner, const BYTE* nal, int len);
