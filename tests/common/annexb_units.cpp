/*
 * Finds start codes in a byte stream, cuts the stream into units at them, and builds units and
 * streams for the opposite direction. The splitter works from the offsets found by the scan, so
 * bytes before the first start code belong to no unit. The spans point into the caller's vector,
 * which must outlive them unchanged.
 */
#include "common/annexb_units.h"

namespace vt_test {

std::vector<size_t> StartCodeEnds(const std::vector<uint8_t>& stream) {
    std::vector<size_t> ends;
    for (size_t i = 0; i + 2 < stream.size(); ++i) {
        if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1) {
            ends.push_back(i + 3);
            i += 2;
        }
    }
    return ends;
}

std::vector<NalUnitSpan> SplitAnnexB(const std::vector<uint8_t>& stream, EmptyUnits empty) {
    std::vector<NalUnitSpan> units;
    const std::vector<size_t> starts = StartCodeEnds(stream);
    for (size_t k = 0; k < starts.size(); ++k) {
        const size_t begin = starts[k];
        // Steps back over 00 00 01. In 00 00 00 01 40 00 00 00 01 the ends are 4 and 9, so end
        // starts at 6 and the loop trims it to 5, leaving the one byte 40.
        size_t end = k + 1 < starts.size() ? starts[k + 1] - 3 : stream.size();
        while (end > begin && stream[end - 1] == 0)
            --end;
        if (end == begin && empty == EmptyUnits::kSkipped)
            continue;
        units.push_back({stream.data() + begin, end - begin});
    }
    return units;
}

std::vector<uint8_t> NalUnit(unsigned type, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> unit = {static_cast<uint8_t>(type << 1), 0x01};
    unit.insert(unit.end(), payload.begin(), payload.end());
    return unit;
}

std::vector<uint8_t> AnnexB(const std::vector<std::vector<uint8_t>>& units) {
    std::vector<uint8_t> out;
    for (const std::vector<uint8_t>& u : units) {
        out.insert(out.end(), {0, 0, 0, 1});
        out.insert(out.end(), u.begin(), u.end());
    }
    return out;
}

}  // namespace vt_test
