// The hvcC record that describes an Annex B stream, built from its parameter sets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The parameter sets of any real stream stand well inside its first megabyte.
constexpr size_t kMaxLeadBytes = size_t{1} << 20;

// Builds the bare record from the stream's first bytes (at most kMaxLeadBytes; a lead of
// exactly that size is taken as cut there). False, with *error, when they hold no
// complete run of parameter sets in front of the first picture.
bool BuildStreamRecord(const std::vector<uint8_t>& lead, std::vector<uint8_t>* record,
                       std::string* error);
