// PassesXmlPrescan on any bytes: it must stay within them (the address checker sees a
// read past the block, which is exactly as large as the input, an odd length of UTF-16
// included) and come back.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "persist/xml_prescan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size ? size : 1]);
    if (size)
        std::memcpy(copy.get(), data, size);
    PassesXmlPrescan(copy.get(), size);
    return 0;
}
