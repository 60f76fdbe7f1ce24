// Builders for the format blocks of the tests: a block is its structure's bytes plus
// whatever tail the test appends, handed to a CMediaType whose block is allocated to
// exactly that length (so AddressSanitizer sees a read one byte past it).
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "baseclasses/media_type.h"
#include "platform/dshow_guids.h"

namespace dshowutil_test {

using Bytes = std::vector<BYTE>;

constexpr DWORD kHevc = VtFourcc('H', 'E', 'V', 'C');
constexpr DWORD kYuy2 = VtFourcc('Y', 'U', 'Y', '2');
constexpr DWORD kI420 = VtFourcc('I', '4', '2', '0');
constexpr REFERENCE_TIME kFrameTime25 = 400000;  // 25 frames per second

inline BITMAPINFOHEADER Header(LONG width, LONG height, WORD bitCount, DWORD compression) {
    BITMAPINFOHEADER h;
    std::memset(&h, 0, sizeof(h));
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = bitCount;
    h.biCompression = compression;
    return h;
}

inline VIDEOINFOHEADER VideoInfo(LONG width, LONG height, WORD bitCount, DWORD compression) {
    VIDEOINFOHEADER v;
    std::memset(&v, 0, sizeof(v));
    v.dwBitRate = 1000000;
    v.AvgTimePerFrame = kFrameTime25;
    v.bmiHeader = Header(width, height, bitCount, compression);
    return v;
}

inline VIDEOINFOHEADER2 VideoInfo2(LONG width, LONG height, WORD bitCount, DWORD compression,
                                   DWORD aspectX, DWORD aspectY) {
    VIDEOINFOHEADER2 v;
    std::memset(&v, 0, sizeof(v));
    v.dwBitRate = 1000000;
    v.AvgTimePerFrame = kFrameTime25;
    v.dwPictAspectRatioX = aspectX;
    v.dwPictAspectRatioY = aspectY;
    v.bmiHeader = Header(width, height, bitCount, compression);
    return v;
}

// Bytes seed, seed + 1, ... : a tail whose every byte is told apart.
inline Bytes Pattern(size_t n, BYTE seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) {
        b[i] = (BYTE)(seed + i);
    }
    return b;
}

template <typename T>
Bytes Of(const T& s, const Bytes& tail = {}) {
    // One allocation for both parts: GCC 12 takes the growth path of insert for a
    // write past the structure's bytes (-Warray-bounds).
    Bytes b(sizeof(T) + tail.size());
    std::memcpy(b.data(), &s, sizeof(T));
    std::copy(tail.begin(), tail.end(), b.begin() + sizeof(T));
    return b;
}

// Only the first n bytes of a structure (blocks shorter than their structure).
template <typename T>
Bytes Prefix(const T& s, size_t n) {
    Bytes b = Of(s);
    b.resize(n);
    return b;
}

// An MPEG2VIDEOINFO block: the VIDEOINFOHEADER2, the five DWORD fields, then the
// sequence header bytes from byte 132.
inline Bytes Mpeg2(const VIDEOINFOHEADER2& hdr, DWORD cbSequenceHeader, const Bytes& sequence) {
    Bytes b = Of(hdr);
    const DWORD fields[5] = {0, cbSequenceHeader, 1, 153, 0};
    const BYTE* p = reinterpret_cast<const BYTE*>(fields);
    b.insert(b.end(), p, p + sizeof(fields));
    b.insert(b.end(), sequence.begin(), sequence.end());
    return b;
}

inline CMediaType Type(const GUID& formattype, const Bytes& block,
                       const GUID& subtype = MEDIASUBTYPE_YUY2,
                       const GUID& majortype = MEDIATYPE_Video) {
    CMediaType mt(&majortype);
    mt.SetSubtype(&subtype);
    mt.SetFormatType(&formattype);
    if (!block.empty()) {
        mt.SetFormat(block.data(), (ULONG)block.size());
    }
    return mt;
}

inline Bytes BlockOf(const AM_MEDIA_TYPE& mt) {
    if (mt.pbFormat == nullptr) {
        return Bytes();
    }
    return Bytes(mt.pbFormat, mt.pbFormat + mt.cbFormat);
}

template <typename T>
void Poke(Bytes* b, size_t offset, T value) {
    std::memcpy(b->data() + offset, &value, sizeof(T));
}

}  // namespace dshowutil_test
