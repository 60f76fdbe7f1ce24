// The frame time (AvgTimePerFrame, byte 40 of every video format block) and frame rate.
#pragma once

#include "dshowutil/media/media_type_match.h"  // kDefaultFrameTime
#include "platform/vt_platform.h"

constexpr double kUnitsPerSecond = 10000000.0;

// The frame time inside the block of a video format type, or NULL: another format
// type, no block, or a block that ends before the field does.
REFERENCE_TIME* GetAvgTimePerFramePtr(const AM_MEDIA_TYPE* mt);

// The stored frame time as it stands, 0 included; 0 for a type without one.
REFERENCE_TIME GetStoredAvgTimePerFrame(const AM_MEDIA_TYPE* mt);

// The stored frame time; kDefaultFrameTime for a type without one or a stored 0.
REFERENCE_TIME GetAvgTimePerFrame(const AM_MEDIA_TYPE* mt);

// 10,000,000 / GetAvgTimePerFrame.
double GetFrameRate(const AM_MEDIA_TYPE* mt);

// Stores the frame time; VFW_E_INVALID_MEDIA_TYPE for a type without the field.
HRESULT SetAvgTimePerFrame(AM_MEDIA_TYPE* mt, REFERENCE_TIME time);
