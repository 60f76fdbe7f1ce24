// An output sample of length-prefixed NAL units that leaves as Annex B.
#pragma once

#include "hevc/transcode/cbuffer.h"
#include "hevc/transcode/media_sample_container.h"

// The owner fills the content with NAL units, each behind a 4-byte big-endian length,
// and sets the sample properties before each Flush.
class cH265NaluBuffer : public cBuffer, public cMediaSampleContainer {
public:
    explicit cH265NaluBuffer(int32_t capacity) : cBuffer(capacity) {}

    // Overwrites every length field with the start code 00 00 00 01, in place.
    // kTranscodeNothing for an empty buffer. kTranscodeFailed, changing nothing, when the
    // sample is malformed: a length field runs past the content, or 4 bytes or fewer are
    // left where a unit begins (stray bytes after the last unit, or a length field with
    // nothing behind it).
    int32_t ConvertToAnnexB();

    // When not empty: converts and delivers with the sample properties, then Reset. A
    // malformed sample is dropped (emptied, not delivered) and answers kTranscodeFailed.
    int32_t Flush() override;
};
