// Test-only: bytes written from a string of '0' and '1' (other characters are ignored),
// padded with zero bits to a whole byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hevc_test {

inline std::vector<uint8_t> BitsToBytes(const std::string& bits) {
    std::vector<uint8_t> bytes;
    unsigned count = 0;
    for (char c : bits) {
        if (c != '0' && c != '1')
            continue;
        if (count % 8 == 0)
            bytes.push_back(0);
        if (c == '1')
            bytes.back() |= static_cast<uint8_t>(0x80 >> (count % 8));
        ++count;
    }
    return bytes;
}

}  // namespace hevc_test
