// Test-only: cuts an Annex B byte stream (H.265 B.2) into NAL units and writes units back
// behind start codes, independent of the code under test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vt_test {

// Offsets of the byte after each 00 00 01 in the stream.
std::vector<size_t> StartCodeEnds(const std::vector<uint8_t>& stream);

struct NalUnitSpan {
    const uint8_t* data;  // the first NAL unit header byte
    size_t size;          // header and payload, trailing zero bytes removed
    unsigned Type() const { return size > 0 ? (data[0] >> 1) & 0x3F : 64; }
};

// What becomes of a start code with nothing but zero bytes behind it before the next.
enum class EmptyUnits {
    kKept,     // a span of size 0
    kSkipped,  // no span
};

// The NAL units of the stream: from the byte after each start code up to the next start
// code or the end, trailing zero bytes removed (the zero byte of a four-byte start code
// and trailing_zero_8bits belong to no unit, H.265 B.2).
std::vector<NalUnitSpan> SplitAnnexB(const std::vector<uint8_t>& stream, EmptyUnits empty);

// The two-byte NAL unit header of the type (forbidden_zero_bit 0, nuh_layer_id 0,
// nuh_temporal_id_plus1 1; H.265 7.3.1.2), then the payload.
std::vector<uint8_t> NalUnit(unsigned type, const std::vector<uint8_t>& payload);

// Each unit behind 00 00 00 01.
std::vector<uint8_t> AnnexB(const std::vector<std::vector<uint8_t>>& units);

}  // namespace vt_test
