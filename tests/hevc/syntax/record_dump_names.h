// Test-only: the values of the parsed records under the element names that ffmpeg's
// trace_headers dump prints, so that a record can be held against the dump.
//
// Names are the dump's, subscripts included. Two kinds are qualified, because the dump
// repeats them: the CPB elements of sub_layer_hrd_parameters carry the sub-layer first
// ("bit_rate_value_minus1[sub-layer][cpb]"), and the elements of the VPS's i-th
// hrd_parameters start with "hrd[i].". Each map holds the elements that the syntax of the
// parsed structure contains; where the dump prints nothing the record must hold 0.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "hevc/syntax/h265_parameter_sets.h"

namespace hevc_test {

using NamedValues = std::map<std::string, int64_t>;

NamedValues VpsNamedValues(const H265VpsRecord& vps);
NamedValues SpsNamedValues(const H265SpsRecord& sps);
NamedValues PpsNamedValues(const H265PpsRecord& pps);
NamedValues SliceHeaderNamedValues(const H265SliceHeaderInfo& slice);

// Elements the dump prints that no record holds (reserved bits, NAL unit header,
// constraint flags after the four that are kept).
bool IsElementNotHeld(const std::string& nameWithoutSubscripts);

// The dump's element names that are repeated per hrd_parameters or per sub-layer.
bool IsHrdElement(const std::string& nameWithoutSubscripts);
bool IsSubLayerHrdElement(const std::string& nameWithoutSubscripts);

}  // namespace hevc_test
