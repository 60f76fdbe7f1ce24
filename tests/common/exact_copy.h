// Test-only: a heap block of exactly the given bytes, nothing around it, so that
// AddressSanitizer reports a read one byte past the end (a vector's spare capacity
// would hide it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace vt_test {

class ExactCopy {
public:
    explicit ExactCopy(const std::vector<uint8_t>& bytes) : ExactCopy(bytes.data(), bytes.size()) {}
    // An empty copy still owns a one-byte block, so that begin() is a valid pointer.
    ExactCopy(const uint8_t* data, size_t size)
        : data_(new uint8_t[size == 0 ? 1 : size]), size_(size) {
        if (size > 0)
            std::memcpy(data_.get(), data, size);
    }
    const uint8_t* begin() const { return data_.get(); }
    const uint8_t* end() const { return data_.get() + size_; }
    int size() const { return static_cast<int>(size_); }

private:
    std::unique_ptr<uint8_t[]> data_;
    size_t size_;
};

}  // namespace vt_test
