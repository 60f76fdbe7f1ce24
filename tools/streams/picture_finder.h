// Whether a tool's output holds a picture: a stream of parameter sets, delimiters and SEI
// alone, or of empty samples, decodes to nothing, and a conversion that gives it has
// failed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hevc/nal/start_code.h"

// The message of a tool whose output holds no picture, behind the input's name.
constexpr char kNoPictureMessage[] = "no H.265 picture found";

// Looks at the samples that go out, in order, until one holds a VCL NAL unit (H.265
// Table 7-1: types 0 to 31); after that it looks at nothing more.
class PictureFinder {
public:
    // Units behind 4-byte lengths, whole within the sample.
    void SeeLengthPrefixed(const uint8_t* data, size_t size);
    // Annex B bytes; a start code may span samples.
    void SeeAnnexB(const uint8_t* data, size_t size);
    bool found() const { return found_; }

private:
    bool found_ = false;
    uint32_t shift_ = kNoStartCodeShift;  // the last bytes seen, for start codes across samples
    bool headerNext_ = false;             // a start code ended the last sample
};
