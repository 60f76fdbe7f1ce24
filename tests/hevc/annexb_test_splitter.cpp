#include "hevc/annexb_test_splitter.h"

namespace hevc_test {

std::vector<NalUnitSpan> SplitAnnexB(const std::vector<uint8_t>& stream) {
    std::vector<NalUnitSpan> units;
    const size_t n = stream.size();
    // Offsets of the first byte after each 00 00 01.
    std::vector<size_t> starts;
    for (size_t i = 0; i + 2 < n; ++i) {
        if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1) {
            starts.push_back(i + 3);
            i += 2;
        }
    }
    for (size_t k = 0; k < starts.size(); ++k) {
        const size_t begin = starts[k];
        size_t end = k + 1 < starts.size() ? starts[k + 1] - 3 : n;
        // The zero byte of a four-byte start code and trailing_zero_8bits belong to no unit.
        while (end > begin && stream[end - 1] == 0)
            --end;
        units.push_back({stream.data() + begin, end - begin});
    }
    return units;
}

}  // namespace hevc_test
