/*
 * Starts each test from a known state: SetUp empties the kept lines, then installs the watcher and
 * the fixed prefix values, and TearDown restores the initial flags and removes both hooks.
 */
#include "trace_test_support.h"

namespace trace_test {

namespace {

void KeepLine(const char* line) {
    SeenLines().push_back(line);
}

int FakeTime() {
    return kFakeTimeMs;
}

int FakeHandles() {
    return 87;
}

DWORD FakeThread() {
    return 0x1a2c;
}

const TracePrefixSources kFake = {FakeTime, FakeHandles, FakeThread};

}  // namespace

// The static is built on the first call, so KeepLine always finds a live list.
std::vector<std::string>& SeenLines() {
    static std::vector<std::string> lines;
    return lines;
}

const TracePrefixSources& FakeSources() {
    return kFake;
}

void TraceTest::SetUp() {
    TraceFlags = kTraceFlagsInitial;
    SeenLines().clear();
    TraceSetLineWatcher(KeepLine);
    TraceSetPrefixSources(&kFake);
    TraceResetLastStamp();
}

void TraceTest::TearDown() {
    TraceFlags = kTraceFlagsInitial;
    TraceSetLineWatcher(nullptr);
    TraceSetPrefixSources(nullptr);
    TraceResetLastStamp();
}

}  // namespace trace_test
