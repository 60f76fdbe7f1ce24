// IMultiplexer sinks for the converter: one writes each unit to a sample file, one keeps
// the units in memory, one only counts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fileio/output_file.h"
#include "h265s/h265s_file.h"
#include "hevc/transcode/multiplexer.h"
#include "streams/picture_finder.h"

// The flags a filter's output sample would carry: a sync point for picture type 1 only,
// times when the transcoder gave them, never a discontinuity.
uint32_t SampleFlagsOf(DWORD flags, DWORD pictureType);

class SampleFileSink : public IMultiplexer {
public:
    explicit SampleFileSink(h265s::Writer* writer) : writer_(writer) {}
    HRESULT WritePacket(DWORD stream, const BYTE* data, LONG length, REFERENCE_TIME tStart,
                        REFERENCE_TIME tStop, DWORD flags, LONG length2, LONG length3,
                        DWORD pictureType) override;
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    bool HoldsPicture() const { return pictures_.found(); }

private:
    h265s::Writer* writer_;
    std::string error_;
    PictureFinder pictures_;
};

class MemorySink : public IMultiplexer {
public:
    HRESULT WritePacket(DWORD stream, const BYTE* data, LONG length, REFERENCE_TIME tStart,
                        REFERENCE_TIME tStop, DWORD flags, LONG length2, LONG length3,
                        DWORD pictureType) override;
    std::vector<h265s::Sample> samples;
};

class CountingSink : public IMultiplexer {
public:
    HRESULT WritePacket(DWORD, const BYTE*, LONG length, REFERENCE_TIME, REFERENCE_TIME, DWORD,
                        LONG, LONG, DWORD) override {
        bytes += (uint64_t)length;
        ++samples;
        return S_OK;
    }
    uint64_t bytes = 0;
    uint64_t samples = 0;
};

// Appends every unit to an Annex B byte stream.
class AnnexBFileSink : public IMultiplexer {
public:
    explicit AnnexBFileSink(toolfiles::OutputFile* file) : file_(file) {}
    HRESULT WritePacket(DWORD stream, const BYTE* data, LONG length, REFERENCE_TIME tStart,
                        REFERENCE_TIME tStop, DWORD flags, LONG length2, LONG length3,
                        DWORD pictureType) override;
    bool ok() const { return file_->ok(); }
    bool HoldsPicture() const { return pictures_.found(); }

private:
    toolfiles::OutputFile* file_;
    PictureFinder pictures_;
};
