// Test-only: NAL units each behind its big-endian length (the sample form of ISO/IEC
// 14496-15 and the entries of avcC and hvcC records), written by hand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vt_test {

// Each unit behind its size in lengthSize bytes (1 to 4), most significant first; a size
// that does not fit keeps its low bytes, so that tests can write a wrong length.
std::vector<uint8_t> LengthPrefixed(const std::vector<std::vector<uint8_t>>& units,
                                    unsigned lengthSize);

// One unit of a length-prefixed sample.
struct LengthPrefixedUnit {
    size_t offset;  // of the NAL unit header in the sample
    size_t size;
    // nal_unit_type; 64 (no type) for an empty unit.
    unsigned Type(const std::vector<uint8_t>& sample) const {
        return size > 0 ? (sample[offset] >> 1) & 0x3F : 64;
    }
};

// The units of a sample whose lengths are lengthSize bytes (1 to 4), or false when the
// lengths do not tile it exactly.
bool SplitLengthPrefixed(const std::vector<uint8_t>& sample, unsigned lengthSize,
                         std::vector<LengthPrefixedUnit>* units);

}  // namespace vt_test
