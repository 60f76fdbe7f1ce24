// Shared pieces of the trace tests: a fixture that puts the module's switches and
// seams back as at load, and a watcher that keeps every finished line.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "trace/trace.h"
#include "trace/trace_hooks.h"

namespace trace_test {

// Lines that TraceOutput finished since the fixture began.
std::vector<std::string>& SeenLines();

// Fixed values for the prefix: 13:05:09.042 (47,109,042 ms), 87 handles, thread 0x1a2c.
constexpr int kFakeTimeMs = ((13 * 60 + 5) * 60 + 9) * 1000 + 42;
const TracePrefixSources& FakeSources();

class TraceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

}  // namespace trace_test
