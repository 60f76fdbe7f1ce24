/*
 * Paints a buffer black according to the subtype: byte pairs for YUY2, a luma run followed by a
 * chroma run for the planar 4:2:0 formats, zeroes for the rest. The planar sizes come from the
 * picture header if they fit the buffer, otherwise from the length alone.
 */
#include "dshowutil/black_frame.h"

#include <climits>
#include <cstring>

#include "dshowutil/video_format.h"
#include "platform/dshow_guids.h"
#include "trace/trace.h"

namespace {

bool IsPlanarYuv420(const GUID& subtype) {
    return subtype == MEDIASUBTYPE_YV12 || subtype == MEDIASUBTYPE_I420 ||
           subtype == MEDIASUBTYPE_IYUV || subtype == MEDIASUBTYPE_NV12;
}

// Clamps to the int range, because the trace prints these 64-bit sizes with %d.
int TraceInt(int64_t v) {
    return v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : (int)v);
}

void FillPlanar420(const AM_MEDIA_TYPE* mt, BYTE* buffer, int length) {
    // The plane sizes in 64 bits: a header's width x height may not fit 32 bits.
    int64_t ySize = -1;
    int64_t uvSize = 0;
    const BITMAPINFOHEADER* header = GetBitmapInfoHeader(mt);
    if (header != nullptr && header->biWidth >= 0) {
        int64_t width = header->biWidth;
        int64_t height = AbsLong(header->biHeight);
        ySize = width * height;
        // Chroma rounds up: a 5 x 3 picture has 15 luma bytes and 3 x 2 = 6 per chroma plane, 27
        // in all.
        uvSize = ((width + 1) / 2) * ((height + 1) / 2);
        if (ySize + 2 * uvSize > length) {
            TracePrintf("\nVSync: warning! ActualLength=%d < (ySize=%d) + (uvSize=%d) * 2)", length,
                        TraceInt(ySize), TraceInt(uvSize));
            ySize = -1;
        }
    }
    if (ySize < 0) {
        // A length of 100 gives 66 luma bytes and 2 x 17 chroma bytes. Rounding down can leave the
        // last byte unfilled, as with length 2, but never runs past the end.
        ySize = (2 * (int64_t)length) / 3;
        uvSize = (length - ySize) / 2;
    }
    std::memset(buffer, kBlackLuma, (size_t)ySize);
    // One fill serves separate U and V planes and NV12's interleaved plane alike, as both
    // components have the same value.
    std::memset(buffer + ySize, kBlackChroma, (size_t)(2 * uvSize));
}

}  // namespace

void FillBlackBuffer(const AM_MEDIA_TYPE* mt, BYTE* buffer, int length) {
    if (mt == nullptr || buffer == nullptr || length <= 0) {
        return;
    }
    if (mt->subtype == MEDIASUBTYPE_YUY2) {
        // With an odd length the last byte is left as it was.
        for (int i = 0; i + 1 < length; i += 2) {
            buffer[i] = kBlackLuma;
            buffer[i + 1] = kBlackChroma;
        }
        return;
    }
    if (IsPlanarYuv420(mt->subtype)) {
        FillPlanar420(mt, buffer, length);
        return;
    }
    std::memset(buffer, 0, (size_t)length);
}
