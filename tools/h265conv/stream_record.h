// The hvcC record that describes an Annex B stream, built from its parameter sets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Reads the stream at path up to its first complete run of parameter sets and builds the
// bare record. False, with *error, when the stream cannot be read or has no such run.
bool BuildStreamRecord(const std::string& path, std::vector<uint8_t>* record, std::string* error);
