// The converter's commands. Each returns the process exit code and, on failure, has
// printed one line saying why.
#pragma once

#include <string>

#include "streams/chunk_plan.h"
#include "platform/vt_platform.h"

int RunToLengthPrefixed(const std::string& in, const std::string& out, ChunkPlan plan,
                        REFERENCE_TIME duration);
int RunToAnnexB(const std::string& in, const std::string& out);
int RunBench(const std::string& in);

// Prints "h265conv: <message>" to stderr and returns 1.
int Fail(const std::string& message);
