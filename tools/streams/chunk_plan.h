// How an input stream is cut into samples: fixed-size pieces, or seeded random sizes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class ChunkPlan {
public:
    // "N" (N >= 1) or "random:SEED". False for anything else.
    bool Parse(const std::string& text);
    // The size of the next piece, at least 1.
    size_t Next();
    // No piece is larger than this.
    size_t Largest() const { return random_ ? kMaxRandomChunk : fixed_; }

    static constexpr size_t kDefaultChunk = 65536;
    static constexpr size_t kMaxRandomChunk = 65536;

private:
    size_t fixed_ = kDefaultChunk;
    bool random_ = false;
    uint64_t state_ = 0;
};
