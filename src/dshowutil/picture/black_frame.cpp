#include "dshowutil/picture/black_frame.h"

#include <climits>
#include <cstring>

#include "dshowutil/picture/color_space.h"
#include "dshowutil/media/video_format.h"
#include "platform/dshow_guids.h"
#include "trace/trace.h"

namespace {

// A packed format's black: the bytes of the smallest run of its layout that repeats.
struct PackedBlack {
    const GUID* subtype;
    unsigned code;  // for the stride of a line
    int unitSize;
    BYTE unit[12];
};

// V210 holds 10-bit samples three to a little-endian 32-bit word: Cb Y Cr, then Y Cb Y,
// Cr Y Cb and Y Cr Y. Black (Y 64, C 512) is 0x20010200 and 0x04080040 in turn.
const PackedBlack kPackedBlack[] = {
    {&MEDIASUBTYPE_YUY2, VCS_YUY2, 2, {kBlackLuma, kBlackChroma}},  // Y0 U Y1 V
    {&MEDIASUBTYPE_YVYU, VCS_YVYU, 2, {kBlackLuma, kBlackChroma}},  // Y0 V Y1 U
    {&MEDIASUBTYPE_UYVY, VCS_UYVY, 2, {kBlackChroma, kBlackLuma}},  // U Y0 V Y1
    {&MEDIASUBTYPE_IUYV, VCS_IUYV, 2, {kBlackChroma, kBlackLuma}},  // UYVY, fields interleaved
    {&MEDIASUBTYPE_IYU1, VCS_IYU1, 3, {kBlackChroma, kBlackLuma, kBlackLuma}},    // U Y0 Y1 V Y2 Y3
    {&MEDIASUBTYPE_IYU2, VCS_IYU2, 3, {kBlackChroma, kBlackLuma, kBlackChroma}},  // U Y V
    // U0 Y0 V0 Y1 U4 Y2 V4 Y3 Y4 Y5 Y6 Y7; IY41 is Y41P with its fields interleaved.
    {&MEDIASUBTYPE_Y41P,
     VCS_Y41P,
     12,
     {kBlackChroma, kBlackLuma, kBlackChroma, kBlackLuma, kBlackChroma, kBlackLuma, kBlackChroma,
      kBlackLuma, kBlackLuma, kBlackLuma, kBlackLuma, kBlackLuma}},
    {&MEDIASUBTYPE_IY41,
     VCS_IY41,
     12,
     {kBlackChroma, kBlackLuma, kBlackChroma, kBlackLuma, kBlackChroma, kBlackLuma, kBlackChroma,
      kBlackLuma, kBlackLuma, kBlackLuma, kBlackLuma, kBlackLuma}},
    {&MEDIASUBTYPE_V210, VCS_V210, 8, {0x00, 0x02, 0x01, 0x20, 0x40, 0x00, 0x08, 0x04}},
    {&MEDIASUBTYPE_v210, VCS_V210, 8, {0x00, 0x02, 0x01, 0x20, 0x40, 0x00, 0x08, 0x04}},
};

// A planar format: a luma plane, then chroma of 1 / (subsampling x subsampling) of the
// picture in two planes (or one plane of interleaved pairs), each sample sampleSize
// bytes, little-endian.
struct PlanarBlack {
    const GUID* subtype;
    int subsampling;
    int sampleSize;
    BYTE luma[2];
    BYTE chroma[2];
};

// P010 keeps its 10 bits in the high bits of each 16-bit sample: 64 << 6 and 512 << 6.
const PlanarBlack kPlanarBlack[] = {
    {&MEDIASUBTYPE_YV12, 2, 1, {kBlackLuma}, {kBlackChroma}},
    {&MEDIASUBTYPE_I420, 2, 1, {kBlackLuma}, {kBlackChroma}},
    {&MEDIASUBTYPE_IYUV, 2, 1, {kBlackLuma}, {kBlackChroma}},
    {&MEDIASUBTYPE_NV12, 2, 1, {kBlackLuma}, {kBlackChroma}},
    {&MEDIASUBTYPE_YVU9, 4, 1, {kBlackLuma}, {kBlackChroma}},
    {&MEDIASUBTYPE_P010, 2, 2, {0x00, 0x10}, {0x00, 0x80}},
};

template <typename T, size_t N>
const T* FindBlack(const T (&table)[N], const GUID& subtype) {
    for (const T& row : table) {
        if (*row.subtype == subtype) {
            return &row;
        }
    }
    return nullptr;
}

int TraceInt(int64_t v) {
    return v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : (int)v);
}

// Whole units of the run from the start of each line; the bytes of a line past its last
// whole unit are left as they were. Without a picture width the buffer is one line.
void FillPacked(const AM_MEDIA_TYPE* mt, const PackedBlack& black, BYTE* buffer, int length) {
    int64_t stride = length;
    const BITMAPINFOHEADER* header = GetBitmapInfoHeader(mt);
    if (header != nullptr && header->biWidth > 0) {
        WORD bitCount = 0;
        GetColorSpaceFormat(black.code, &bitCount, nullptr, nullptr);
        int lineBytes = ComputeStride(black.code, header->biWidth, bitCount, FALSE);
        if (lineBytes > 0) {
            stride = lineBytes;
        }
    }
    for (int64_t line = 0; line < length; line += stride) {
        int64_t end = line + (stride < length - line ? stride : length - line);
        for (int64_t i = line; i + black.unitSize <= end; i += black.unitSize) {
            std::memcpy(buffer + i, black.unit, (size_t)black.unitSize);
        }
    }
}

void FillSamples(BYTE* at, int64_t count, const BYTE* sample, int sampleSize) {
    if (sampleSize == 1) {
        std::memset(at, sample[0], (size_t)count);
        return;
    }
    for (int64_t i = 0; i < count; ++i) {
        std::memcpy(at + i * sampleSize, sample, (size_t)sampleSize);
    }
}

// The planes sized from the header, chroma lines and columns rounded up as the image
// size counts them; or, without a header or when that picture does not fit (traced),
// from the length at the share of luma the format has.
void FillPlanar(const AM_MEDIA_TYPE* mt, const PlanarBlack& black, BYTE* buffer, int length) {
    const int64_t s = black.subsampling;
    const int64_t units = length / black.sampleSize;
    // Samples of the luma plane and of each chroma plane, in 64 bits: a header's
    // width x height may not fit 32 bits.
    int64_t ySamples = -1;
    int64_t uvSamples = 0;
    const BITMAPINFOHEADER* header = GetBitmapInfoHeader(mt);
    if (header != nullptr && header->biWidth >= 0) {
        int64_t width = header->biWidth;
        int64_t height = AbsLong(header->biHeight);
        ySamples = width * height;
        uvSamples = ((width + s - 1) / s) * ((height + s - 1) / s);
        if (ySamples + 2 * uvSamples > units) {
            TracePrintf("\nVSync: warning! ActualLength=%d < (ySize=%d) + (uvSize=%d) * 2)", length,
                        TraceInt(ySamples * black.sampleSize),
                        TraceInt(uvSamples * black.sampleSize));
            ySamples = -1;
        }
    }
    if (ySamples < 0) {
        // Luma is s x s of the s x s + 2 samples of each block of pixels.
        ySamples = units * s * s / (s * s + 2);
        uvSamples = (units - ySamples) / 2;
    }
    FillSamples(buffer, ySamples, black.luma, black.sampleSize);
    FillSamples(buffer + ySamples * black.sampleSize, 2 * uvSamples, black.chroma,
                black.sampleSize);
}

}  // namespace

void FillBlackBuffer(const AM_MEDIA_TYPE* mt, BYTE* buffer, int length) {
    if (mt == nullptr || buffer == nullptr || length <= 0) {
        return;
    }
    if (const PackedBlack* packed = FindBlack(kPackedBlack, mt->subtype)) {
        FillPacked(mt, *packed, buffer, length);
        return;
    }
    if (const PlanarBlack* planar = FindBlack(kPlanarBlack, mt->subtype)) {
        FillPlanar(mt, *planar, buffer, length);
        return;
    }
    std::memset(buffer, 0, (size_t)length);
}
