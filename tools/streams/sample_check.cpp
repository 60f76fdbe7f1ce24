/*
 * Tests one sample by where its whole units end and keeps no count; both totals in the message
 * come from the caller.
 */
#include "streams/sample_check.h"

#include "hevc/transcode/h265_box_to_nalu.h"

bool IsMalformedSample(const uint8_t* data, size_t size) {
    return size != 0 && EndOfWholeUnits(data, data + size) != data + size;
}

std::string MalformedSamplesMessage(size_t malformed, size_t samples) {
    return std::to_string(malformed) + " of " + std::to_string(samples) +
           " samples were malformed or not stored (broken tails left out, samples without a "
           "whole unit dropped)";
}
