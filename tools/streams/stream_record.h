// How the converter and the graph harness describe a stream, by the filter's rules: an
// Annex B stream by the parameter sets in front of its first picture and the hvcC record
// they make, a length-prefixed one by the parameter sets of its record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "hevc/scan/stream_info.h"

// The parameter sets of any real stream stand well inside its first megabyte.
constexpr size_t kMaxLeadBytes = size_t{1} << 20;

struct StreamDescription {
    // The VPS, SPS and PPS units in front of the first picture, in their order, each
    // behind 00 00 00 01: what a format block of the stream carries.
    std::vector<uint8_t> parameterSets;
    std::vector<uint8_t> record;  // the bare record that the filter builds from them
    StreamInfo info;              // the picture size and frame rate they give
};

// Describes the stream from its first bytes (at most kMaxLeadBytes; a lead of exactly
// that size is taken as cut there). False, with *error, when they hold no VPS, SPS and
// PPS in front of the first picture, or when those cannot be read: the filter makes no
// record of them either.
bool DescribeStream(const std::vector<uint8_t>& lead, StreamDescription* out, std::string* error);

// The parameter sets of a length-prefixed stream's bare record, each behind 00 00 00 01,
// as the filter reads the record of its input type. False, with *error, for an empty
// record, one that cannot be read, or NAL length fields other than 4 bytes (the
// transcoders read no others).
bool ReadRecordParameterSets(const std::vector<uint8_t>& record, std::vector<uint8_t>* sets,
                             std::string* error);
