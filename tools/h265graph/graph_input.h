// What the harness's source pushes: the samples of an input file, read as they are
// pushed, and the media type that describes them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "baseclasses/media_type.h"
#include "fileio/input_file.h"
#include "streams/chunk_plan.h"
#include "h265s/h265s_file.h"

struct InputSample {
    std::vector<BYTE> bytes;
    uint32_t flags = 0;  // the .h265s flags: sync point, discontinuity, times valid
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
};

// An Annex B stream (a file or a pipe) is cut by the chunk plan and described as
// MEDIASUBTYPE_h265 with its leading parameter sets; a .h265s file (a regular file) keeps
// its samples and is described as MEDIASUBTYPE_hvc1 or MEDIASUBTYPE_hev1 with its record.
// Both are described by the converter's rules, which are the filter's. Only one sample is
// held at a time.
class GraphInput {
public:
    // Reads the input's head (and, for a sample file, passes over its sample headers to
    // size the buffers), so that the type and the largest sample are known before the
    // graph is built. False, with *error, for an input that cannot be read or described,
    // or that holds no sample.
    bool Load(const std::string& path, const ChunkPlan& plan, std::string* error);
    // From the first sample again, cut the same way: every run pushes the same samples.
    // An Annex B pipe is read once: only its first run can start.
    bool Restart(std::string* error);
    // The next sample into *sample (its buffer reused); false at the end (*error empty)
    // or on a failure (*error says why).
    bool Next(InputSample* sample, std::string* error);
    // Of a sample file: the samples read in this run, and those of them that are
    // malformed by the converter's rule (streams/sample_check.h). Read once the run's
    // thread has ended.
    size_t SamplesRead() const { return samples_ ? samples_->index() : 0; }
    size_t Malformed() const { return malformed_; }

    CMediaType type;
    size_t largestSample = 0;

private:
    bool LoadAnnexB(std::string* error);
    bool LoadSampleFile(std::string* error);

    std::string path_;
    bool sampleFile_ = false;
    bool regular_ = false;  // a regular file, which can be read again
    bool fresh_ = false;    // nothing taken from the Annex B input yet
    size_t malformed_ = 0;
    ChunkPlan firstPlan_;
    ChunkPlan plan_;
    std::unique_ptr<toolfiles::InputFile> annexB_;
    std::unique_ptr<h265s::Reader> samples_;
    h265s::Sample sample_;
};
