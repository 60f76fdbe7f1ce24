// Ratio reduction and aspect-ratio arithmetic for video sizes, with the aspect codes
// of MPEG-1 (ISO/IEC 11172-2 pel_aspect_ratio) and MPEG-2 (ISO/IEC 13818-2
// aspect_ratio_information) sequence headers.
#pragma once

#include "platform/vt_platform.h"

// Divides both terms by their greatest common divisor; nothing changes when the
// smaller term is 1 or less.
void ReduceFraction(int* pNum, int* pDen);

// The picture aspect of a width x height picture whose pixels are sarX : sarY (pixel
// width : pixel height), made by enlarging one side. A zero or negative pixel term
// counts as square pixels.
void ScaleForAspect(int* pX, int* pY, int width, int height, int sarX, int sarY);

// The pixel aspect that shows a width x height picture as aspectX : aspectY, reduced.
// A zero or negative term gives 1 : 1.
void SarFromSizes(int* pSarX, int* pSarY, int width, int height, int aspectX, int aspectY);

// The picture aspect given by a sequence header's aspect code, as a pair.
void AspectSizeFromCode(int width, int height, int* pX, int* pY, BOOL mpeg2, unsigned code);

// The ratio of an aspect code: a picture aspect (*pbSampleAspect FALSE) for MPEG-2
// codes 2-4, a pixel aspect (TRUE) for MPEG-1 codes 1-14, else 1 : 1 (TRUE).
void AspectRatioFromCode(BOOL* pbSampleAspect, int* pNum, int* pDen, BOOL mpeg2, unsigned code);
