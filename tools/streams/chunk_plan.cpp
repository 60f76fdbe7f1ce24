#include "streams/chunk_plan.h"

#include <cerrno>
#include <cstdlib>

namespace {

bool ParseUnsigned(const std::string& text, uint64_t* value) {
    if (text.empty() || text.size() > 19)
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    errno = 0;
    *value = std::strtoull(text.c_str(), nullptr, 10);
    return errno == 0;
}

}  // namespace

bool ChunkPlan::Parse(const std::string& text) {
    static const std::string kRandom = "random:";
    uint64_t value = 0;
    if (text.compare(0, kRandom.size(), kRandom) == 0) {
        if (!ParseUnsigned(text.substr(kRandom.size()), &value))
            return false;
        random_ = true;
        // splitmix64 seeding, so seed 0 is as good as any other.
        state_ = value + 0x9E3779B97F4A7C15ull;
        return true;
    }
    if (!ParseUnsigned(text, &value) || value == 0 || value > (uint64_t{1} << 30))
        return false;
    random_ = false;
    fixed_ = (size_t)value;
    return true;
}

size_t ChunkPlan::Next() {
    if (!random_)
        return fixed_;
    // xorshift64*: cheap, deterministic across platforms.
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    uint64_t r = state_ * 0x2545F4914F6CDD1Dull;
    // Mostly small pieces, so that cuts fall inside start codes and headers too.
    uint64_t limit = (r >> 60) < 8 ? 16 : kMaxRandomChunk;
    return (size_t)(1 + (r >> 8) % limit);
}
