/*
 * Sorts a subtype GUID into a family by comparing its bytes 4 to 15 with two fixed tails.
 */
#include "dshowutil/media/subtype_family.h"

#include <cstring>

namespace {

constexpr size_t kFourccBytes = 4;
constexpr size_t kTailBytes = sizeof(GUID) - kFourccBytes;

// Bytes 4 to 15 of XXXXXXXX-0000-0010-8000-00AA00389B71 as a GUID is stored.
constexpr BYTE kFourccBaseTail[kTailBytes] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                              0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr char kIsoMediaTypeTail[] = "ISOMEDIATYPE";
// The subtraction leaves out the terminating zero, which must not take part in the comparison.
static_assert(sizeof(kIsoMediaTypeTail) - 1 == kTailBytes, "twelve characters");

}  // namespace

int GetSubtypeFamily(GUID subtype) {
    BYTE bytes[sizeof(GUID)];
    // The tails are written in stored order, where Data3 0x0010 appears as 10 00, so the GUID is
    // compared as raw bytes.
    std::memcpy(bytes, &subtype, sizeof(GUID));
    if (std::memcmp(bytes + kFourccBytes, kFourccBaseTail, kTailBytes) == 0) {
        return kSubtypeFamilyFourcc;
    }
    if (std::memcmp(bytes + kFourccBytes, kIsoMediaTypeTail, kTailBytes) == 0) {
        return kSubtypeFamilyIsoMediaType;
    }
    return kSubtypeFamilyOther;
}
