// Result codes of the transcoders and of their output buffers: plain integers, not
// HRESULTs.
#pragma once

#include <cstdint>

constexpr int32_t kTranscodeDone = 1;
constexpr int32_t kTranscodeNothing = 2;  // nothing to do, or the input is incomplete
constexpr int32_t kTranscodeFailed = -1;
