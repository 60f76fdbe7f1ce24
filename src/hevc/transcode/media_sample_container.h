// The properties of one sample as the transcoders see them.
#pragma once

#include "platform/vt_platform.h"

// m_dwFlags bits.
constexpr DWORD SAMPLE_FLAG_SYNCPOINT = 0x1;
constexpr DWORD SAMPLE_FLAG_DISCONTINUITY = 0x2;
constexpr DWORD SAMPLE_FLAG_TIMEVALID = 0x4;  // m_tStart and m_tStop are valid

// m_dwPictureType codes. Only kPictureTypeI makes an output sample a sync point.
enum PictureType : DWORD {
    kPictureTypeNone = 0,  // no properties: slices before any first slice, or the units
                           // delivered after the last picture at end of stream
    kPictureTypeI = 1,     // an IRAP picture: a sync point
    kPictureTypeP = 2,
    kPictureTypeB = 3,
    kPictureTypeOther = 6,  // any other picture; on input: not a sync point
};

// A plain record; all fields zero when constructed.
struct cMediaSampleContainer {
    DWORD m_dwStream = 0;  // always 0 in this system
    DWORD m_dwFlags = 0;
    DWORD m_dwPictureType = kPictureTypeNone;
    REFERENCE_TIME m_tStart = 0;  // 100 ns units
    REFERENCE_TIME m_tStop = 0;
};
