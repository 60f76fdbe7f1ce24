// The converter's and the graph harness's one rule for the samples of a length-prefixed
// stream, the transcoder's: a sample is malformed when it is not empty and its whole
// units do not reach its end (the transcoder then delivers those units and leaves the
// rest out, or drops a sample without one). And the one message for a run that had any.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

bool IsMalformedSample(const uint8_t* data, size_t size);

// "N of M samples were malformed or not stored (...)", behind the input's name.
std::string MalformedSamplesMessage(size_t malformed, size_t samples);
