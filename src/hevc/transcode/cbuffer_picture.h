// The buffer in which the Annex-B-to-length-prefixed transcoder assembles one picture.
#pragma once

#include "hevc/transcode/cbuffer_box.h"

constexpr int32_t kPictureBufferCapacity = 65536;

class cPictureBuffer : public cH265BoxBuffer {
public:
    cPictureBuffer() : cH265BoxBuffer(kPictureBufferCapacity) {}

    // Also zeroes the sample properties.
    void Reset() override;
    // When not empty: closes the open unit if there is one, delivers with the picture's
    // own properties, then Reset. A picture may end in a closed unit: the suffix units
    // (H.265 7.4.2.4.4) that follow its last slice.
    int32_t Flush() override;
};
