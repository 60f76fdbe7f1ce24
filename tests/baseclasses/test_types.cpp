/*
 * Builds the media types and byte patterns that the test filters exchange. VideoType puts the same
 * FOURCC in the subtype and in biCompression, so the two agree.
 */
#include "test_types.h"

#include <cstring>

#include "platform/dshow_guids.h"

GUID FourccSubtype(DWORD fourcc) {
    // FOURCC subtypes share all but Data1, so any of them serves as the template.
    GUID g = MEDIASUBTYPE_YUY2;
    g.Data1 = fourcc;
    return g;
}

CMediaType VideoType(DWORD fourcc, LONG width, LONG height) {
    CMediaType mt(&MEDIATYPE_Video);
    GUID subtype = FourccSubtype(fourcc);
    mt.SetSubtype(&subtype);
    mt.SetFormatType(&FORMAT_VideoInfo);
    VIDEOINFOHEADER vih;
    std::memset(&vih, 0, sizeof(vih));
    // In 100 ns units: 40 ms a frame, or 25 frames a second.
    vih.AvgTimePerFrame = 400000;
    vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih.bmiHeader.biWidth = width;
    vih.bmiHeader.biHeight = height;
    vih.bmiHeader.biPlanes = 1;
    vih.bmiHeader.biBitCount = 24;
    vih.bmiHeader.biCompression = fourcc;
    mt.SetFormat(reinterpret_cast<const BYTE*>(&vih), sizeof(vih));
    mt.SetVariableSize();
    mt.SetTemporalCompression(TRUE);
    return mt;
}

std::vector<BYTE> PatternBytes(size_t length, unsigned seed) {
    std::vector<BYTE> bytes(length);
    for (size_t i = 0; i < length; ++i) {
        // The i >> 8 term keeps blocks of 256 from repeating: with seed 1, byte 0 is 31 and byte
        // 256 is 32.
        bytes[i] = static_cast<BYTE>(i * 7 + seed * 31 + (i >> 8));
    }
    return bytes;
}
