// Strided copy of one picture plane.
#pragma once

#include "platform/vt_platform.h"

// Copies rows rows of rowBytes bytes, advancing src by srcStride and dst by dstStride
// after each row (negative strides walk upwards). -1 when src or dst is NULL or
// rowBytes is negative, else 0.
int CopyPlane(const BYTE* src, int srcStride, BYTE* dst, int dstStride, int rows, int rowBytes);
