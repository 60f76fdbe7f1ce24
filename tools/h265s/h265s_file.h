// The length-prefixed sample file (.h265s): the sample-entry FOURCC, the bare hvcC
// record and one record per sample. All integers are big-endian:
//   "H265SMP1", FOURCC (hvc1 or hev1), u32 R, R bytes of hvcC;
//   then to the end of the file, per sample: u32 flags (0x1 sync point,
//   0x2 discontinuity, 0x4 times valid), i64 start, i64 stop (100 ns units), u32 S,
//   S bytes of NAL units, each behind a 4-byte length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fileio/input_file.h"
#include "fileio/output_file.h"

namespace h265s {

constexpr char kMagic[8] = {'H', '2', '6', '5', 'S', 'M', 'P', '1'};
constexpr size_t kFileHeaderBytes = 16;    // magic, FOURCC, record length
constexpr size_t kSampleHeaderBytes = 24;  // flags, start, stop, size

constexpr uint32_t kFlagSyncPoint = 0x1;
constexpr uint32_t kFlagDiscontinuity = 0x2;
constexpr uint32_t kFlagTimesValid = 0x4;
constexpr uint32_t kKnownFlags = kFlagSyncPoint | kFlagDiscontinuity | kFlagTimesValid;

struct Sample {
    uint32_t flags = 0;
    int64_t start = 0;
    int64_t stop = 0;
    std::vector<uint8_t> data;
};

struct File {
    char fourcc[4] = {'h', 'e', 'v', '1'};
    std::vector<uint8_t> hvcc;  // the bare record, without a box header
    std::vector<Sample> samples;
};

// True when bytes begin with the file's magic: tells a sample file from an Annex B one.
bool HasMagic(const uint8_t* bytes, size_t size);

// Parses a whole file. Every length is checked against the bytes that are there; on
// failure *error says what and where (offset, sample index), and *file is unspecified.
bool Parse(const uint8_t* bytes, size_t size, File* file, std::string* error);
bool ReadSampleFile(const std::string& path, File* file, std::string* error);

// The file's bytes. False (with *error) when a length does not fit its field.
bool Serialize(const File& file, std::vector<uint8_t>* bytes, std::string* error);
bool WriteSampleFile(const std::string& path, const File& file, std::string* error);

// Writes a file one sample at a time. The file appears under its name only when Close
// succeeds; destroyed without it, the writer leaves nothing behind.
class Writer {
public:
    Writer() = default;
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Starts the file (beside path, until Close) and writes the header.
    bool Open(const std::string& path, const char fourcc[4], const uint8_t* hvcc, size_t hvccSize,
              std::string* error);
    bool WriteSample(uint32_t flags, int64_t start, int64_t stop, const uint8_t* data, size_t size,
                     std::string* error);
    // Flushes, closes and puts the file under its name; false when a write failed.
    bool Close(std::string* error);
    // Drops what was written.
    void Discard();

private:
    toolfiles::OutputFile out_;
    std::string path_;
    bool open_ = false;
};

enum class ReadResult { kSample, kEnd, kError };

// Reads a file one sample at a time, front to back, so that memory is bounded by the
// largest sample; a pipe works as well as a file. Every length is checked as it is read.
class Reader {
public:
    Reader();
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Reads the header and the record.
    bool Open(const std::string& path, std::string* error);
    const char* fourcc() const { return fourcc_; }
    const std::vector<uint8_t>& hvcc() const { return hvcc_; }
    // The next sample into *sample, whose buffer is reused from call to call. With
    // skipData the sample's bytes are passed over (seeking in a file) and *sample keeps
    // no data; *size, when given, is the sample's size either way.
    ReadResult Next(Sample* sample, std::string* error, bool skipData = false,
                    uint32_t* size = nullptr);
    // Samples read so far.
    size_t index() const { return index_; }

private:
    toolfiles::InputFile in_;
    std::string path_;
    char fourcc_[4] = {};
    uint32_t recordLength_ = 0;
    std::vector<uint8_t> hvcc_;
    uint64_t offset_ = 0;
    size_t index_ = 0;
};

}  // namespace h265s
