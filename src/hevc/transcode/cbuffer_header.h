// The buffer in which the Annex-B-to-length-prefixed transcoder collects one VPS, SPS
// or PPS unit.
#pragma once

#include "hevc/transcode/cbuffer_box.h"

struct H265VpsRecord;
struct H265SpsRecord;
struct H265PpsRecord;

constexpr int32_t kHeaderBufferCapacity = 5120;
// The least ParseParameterSet parses: a length field, the NAL unit header and three
// payload bytes.
constexpr int32_t kMinParsedUnitBytes = 9;

class cHeaderBuffer : public cH265BoxBuffer {
public:
    cHeaderBuffer() : cH265BoxBuffer(kHeaderBufferCapacity) {}

    // When the buffer holds a unit with at least three payload bytes, parses it into the
    // record of its kind (nal_unit_type 32, 33 or 34). The parser's result is ignored:
    // the record holds what the parser left in it.
    void ParseParameterSet(H265VpsRecord* vps, H265SpsRecord* sps, H265PpsRecord* pps);
};
