/*
 * Finds, reads and writes the frame time in place in the format block. Every access goes through
 * GetAvgTimePerFramePtr, which checks that the field lies inside the block, so a type without one
 * ends in 0, the default or an error code.
 */
#include "dshowutil/picture/frame_time.h"

#include <cstddef>
#include <cstring>

#include "dshowutil/media/video_format.h"

namespace {

constexpr ULONG kFrameTimeOffset = offsetof(VIDEOINFOHEADER, AvgTimePerFrame);  // 40
constexpr ULONG kFrameTimeEnd = kFrameTimeOffset + sizeof(REFERENCE_TIME);

}  // namespace

// Asks for 48 bytes, the end of the field, not for the whole structure.
REFERENCE_TIME* GetAvgTimePerFramePtr(const AM_MEDIA_TYPE* mt) {
    if (mt == nullptr || !IsVideoFormatType(&mt->formattype) || mt->pbFormat == nullptr ||
        mt->cbFormat < kFrameTimeEnd) {
        return nullptr;
    }
    return reinterpret_cast<REFERENCE_TIME*>(mt->pbFormat + kFrameTimeOffset);
}

REFERENCE_TIME GetStoredAvgTimePerFrame(const AM_MEDIA_TYPE* mt) {
    const REFERENCE_TIME* p = GetAvgTimePerFramePtr(mt);
    if (p == nullptr) {
        return 0;
    }
    REFERENCE_TIME t;
    std::memcpy(&t, p, sizeof(t));  // blocks from outside need not be 8-byte aligned
    return t;
}

REFERENCE_TIME GetAvgTimePerFrame(const AM_MEDIA_TYPE* mt) {
    const REFERENCE_TIME t = GetStoredAvgTimePerFrame(mt);
    return t == 0 ? kDefaultFrameTime : t;
}

// The default has already replaced a stored 0, so that never becomes the divisor; 400000 gives
// 25.0.
double GetFrameRate(const AM_MEDIA_TYPE* mt) {
    return kUnitsPerSecond / (double)GetAvgTimePerFrame(mt);
}

HRESULT SetAvgTimePerFrame(AM_MEDIA_TYPE* mt, REFERENCE_TIME time) {
    REFERENCE_TIME* p = GetAvgTimePerFramePtr(mt);
    if (p == nullptr) {
        return VFW_E_INVALID_MEDIA_TYPE;
    }
    std::memcpy(p, &time, sizeof(time));
    return S_OK;
}
