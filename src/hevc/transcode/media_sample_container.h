// The properties of one sample as the transcoders see them.
#pragma once

#include "hevc/syntax/picture_type.h"
#include "platform/vt_platform.h"

// m_dwFlags bits.
constexpr DWORD SAMPLE_FLAG_SYNCPOINT = 0x1;
constexpr DWORD SAMPLE_FLAG_DISCONTINUITY = 0x2;
constexpr DWORD SAMPLE_FLAG_TIMEVALID = 0x4;  // m_tStart and m_tStop are valid

// A plain record; all fields zero when constructed.
struct cMediaSampleContainer {
    DWORD m_dwStream = 0;  // always 0 in this system
    DWORD m_dwFlags = 0;
    DWORD m_dwPictureType = kPictureTypeNone;
    REFERENCE_TIME m_tStart = 0;  // 100 ns units
    REFERENCE_TIME m_tStop = 0;
};
