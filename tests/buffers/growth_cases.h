// Operations that must grow a buffer holding exactly "abc\0" (size 4, capacity 4), run
// with a reallocate function that fails: each must answer E_OUTOFMEMORY and leave the
// buffer byte for byte as it was. Shared by the CBuffer and CHeapBuffer tests.
#pragma once

#include <cstddef>
#include <string>

#include "buffers/base_buffer.h"

namespace buffers_test {

struct GrowthCase {
    const char* name;
    std::string initial;
    HRESULT (*run)(CBaseBuffer* b);
};

extern const GrowthCase kGrowthCases[];
extern const size_t kGrowthCaseCount;

}  // namespace buffers_test
