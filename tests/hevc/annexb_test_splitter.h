// Test-only: cuts an Annex B byte stream (H.265 B.2) into NAL units, independent of the
// transcoders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace hevc_test {

struct NalUnitSpan {
    const uint8_t* data;  // the first NAL unit header byte
    size_t size;          // header and payload, trailing zero bytes removed
    unsigned Type() const { return size > 0 ? (data[0] >> 1) & 0x3F : 64; }
};

std::vector<NalUnitSpan> SplitAnnexB(const std::vector<uint8_t>& stream);

}  // namespace hevc_test
