/*
 * Tests NAL unit header bytes for a picture; found_ is never cleared, so after a hit both scans
 * return at once.
 */
#include "streams/picture_finder.h"

#include "hevc/nal/config_record_bytes.h"
#include "hevc/nal/nal_unit_type.h"
#include "hevc/nal/start_code.h"

namespace {

constexpr size_t kLengthFieldBytes = 4;

// The forbidden bit is not masked off: a unit with it set is no picture.
bool IsVclHeader(uint8_t h0) {
    return (h0 >> 1) <= H265Nalu::RSV_VCL31;
}

}  // namespace

void PictureFinder::SeeLengthPrefixed(const uint8_t* data, size_t size) {
    const uint8_t* p = data;
    const uint8_t* end = data + size;
    while (!found_ && static_cast<size_t>(end - p) > kLengthFieldBytes) {
        const uint32_t length = config_record::ReadBe32(p);
        // More than 4 bytes are left here, so the subtraction cannot wrap.
        if (length > static_cast<size_t>(end - p) - kLengthFieldBytes)
            return;
        found_ = length > 0 && IsVclHeader(p[kLengthFieldBytes]);
        p += kLengthFieldBytes + length;
    }
}

void PictureFinder::SeeAnnexB(const uint8_t* data, size_t size) {
    const BYTE* cur = data;
    const BYTE* end = data + size;
    while (!found_ && cur < end) {
        // When 00 00 01 ends a sample, the header is the first byte of the next one, so this flag
        // must outlive the call.
        if (headerNext_) {
            found_ = IsVclHeader(*cur);
            headerNext_ = false;
        }
        headerNext_ = ScanToStartCode(&cur, end, &shift_);
    }
}
