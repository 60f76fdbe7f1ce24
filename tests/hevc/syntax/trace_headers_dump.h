// Test-only: reads the text that ffmpeg's trace_headers bitstream filter prints, an
// independent parse of a stream's headers.
//
// Lines look like
//   [trace_headers @ 0x55d0c8] 16          vps_video_parameter_set_id      0000 = 0
// (bit position, element name with any subscripts, the bits read, the value), and title
// lines without a bit position name what follows: "Extradata", "Packet: ...", the NAL unit
// kind ("Sequence Parameter Set") or an SEI message inside a unit ("Picture Timing").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hevc_test {

struct TraceElement {
    uint64_t bitPosition;
    std::string name;  // as printed, e.g. "sps_max_dec_pic_buffering_minus1[0]"
    int64_t value;
};

struct TraceUnit {
    std::string title;  // the title line before the unit's forbidden_zero_bit
    bool inExtradata;   // traced from the container's extradata, not from a packet
    unsigned nalUnitType;
    std::vector<TraceElement> elements;  // from forbidden_zero_bit to the next unit
};

// One entry per NAL unit; false with a message when a line cannot be read.
bool ParseTraceHeadersDump(const std::string& text, std::vector<TraceUnit>* units,
                           std::string* error);

}  // namespace hevc_test
