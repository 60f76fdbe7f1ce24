// What the harness's source pushes: the samples of an input file and the media type that
// describes them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "baseclasses/media_type.h"

class ChunkPlan;

struct InputSample {
    std::vector<BYTE> bytes;
    uint32_t flags = 0;  // the .h265s flags: sync point, discontinuity, times valid
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
};

struct GraphInput {
    CMediaType type;
    std::vector<InputSample> samples;
    size_t largestSample = 0;
};

// An Annex B file is cut by *plan and described as MEDIASUBTYPE_h265 with its leading
// parameter sets; a .h265s file keeps its samples and is described as MEDIASUBTYPE_hvc1
// or MEDIASUBTYPE_hev1 with its record. False, with *error, for a file that cannot be
// read or described.
bool LoadGraphInput(const std::string& path, ChunkPlan* plan, GraphInput* input,
                    std::string* error);
