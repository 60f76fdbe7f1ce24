// Copying the properties of one media sample to another.
#pragma once

#include <strmif.h>

enum : DWORD {
    SAMPLE_COPY_TIME = 0x01,
    SAMPLE_COPY_MEDIA_TIME = 0x02,
    SAMPLE_COPY_MEDIA_TYPE = 0x04,
    SAMPLE_COPY_PREROLL = 0x08,
    SAMPLE_COPY_DISCONTINUITY = 0x10,
    SAMPLE_COPY_SYNC_POINT = 0x20,
    SAMPLE_COPY_DATA = 0x40,
};

// Copies the selected properties in the order of the bits. Times are copied only when
// the source has them. E_UNEXPECTED, with the earlier properties copied, when a flag
// query answers neither S_OK nor S_FALSE or a buffer cannot be reached;
// VFW_E_BUFFER_OVERFLOW, with the destination's data unchanged, when its buffer is
// smaller than the source's data.
HRESULT CopySampleProperties(IMediaSample* source, IMediaSample* destination, DWORD mask);
