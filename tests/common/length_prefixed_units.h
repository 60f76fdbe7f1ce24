// Test-only: NAL units each behind its big-endian length (the sample form of ISO/IEC
// 14496-15 and the entries of avcC and hvcC records), written by hand.
#pragma once

#include <cstdint>
#include <vector>

namespace vt_test {

// Each unit behind its size in lengthSize bytes (1 to 4), most significant first; a size
// that does not fit keeps its low bytes, so that tests can write a wrong length.
std::vector<uint8_t> LengthPrefixed(const std::vector<std::vector<uint8_t>>& units,
                                    unsigned lengthSize);

}  // namespace vt_test
