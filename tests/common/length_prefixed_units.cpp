/*
 * Writes units behind big-endian lengths and splits such a sample again. The splitter records
 * offsets instead of copying, so its results are read together with the same sample.
 */
#include "common/length_prefixed_units.h"

#include <cstddef>

namespace vt_test {

std::vector<uint8_t> LengthPrefixed(const std::vector<std::vector<uint8_t>>& units,
                                    unsigned lengthSize) {
    std::vector<uint8_t> out;
    for (const std::vector<uint8_t>& u : units) {
        const size_t n = u.size();
        // With lengthSize 2, a size of 300 is written as 01 2C.
        for (unsigned i = lengthSize; i-- > 0;)
            out.push_back(static_cast<uint8_t>(i < sizeof(size_t) ? n >> (8 * i) : 0));
        out.insert(out.end(), u.begin(), u.end());
    }
    return out;
}

// On false, the units found before the bad length stay in *units.
bool SplitLengthPrefixed(const std::vector<uint8_t>& sample, unsigned lengthSize,
                         std::vector<LengthPrefixedUnit>* units) {
    units->clear();
    size_t pos = 0;
    while (pos < sample.size()) {
        if (sample.size() - pos < lengthSize)
            return false;
        size_t n = 0;
        for (unsigned i = 0; i < lengthSize; ++i)
            n = (n << 8) | sample[pos + i];
        pos += lengthSize;
        // Compared with what is left, because pos + n could wrap for a huge length.
        if (n > sample.size() - pos)
            return false;
        units->push_back({pos, n});
        pos += n;
    }
    return true;
}

}  // namespace vt_test
