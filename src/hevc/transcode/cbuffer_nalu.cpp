#include "hevc/transcode/cbuffer_nalu.h"

#include <cstddef>

#include "hevc/nal/config_record_bytes.h"

namespace {

constexpr size_t kLengthFieldBytes = 4;  // ISO/IEC 14496-15: NAL unit length, here 4 bytes

}  // namespace

int32_t cH265NaluBuffer::ConvertToAnnexB() {
    if (IsEmpty()) {
        return kTranscodeNothing;
    }
    BYTE* p = m_pBegin;
    size_t left = static_cast<size_t>(Size());
    if (left <= kLengthFieldBytes) {
        return kTranscodeFailed;
    }
    // First check every length field, so that a malformed sample is left unchanged.
    for (;;) {
        const uint32_t length = config_record::ReadBe32(p);
        if (length > left - kLengthFieldBytes) {
            return kTranscodeFailed;
        }
        left -= kLengthFieldBytes + length;
        p += kLengthFieldBytes + length;
        if (left == 0) {
            break;
        }
        // 1 to 4 stray bytes cannot hold a unit: passing them through unconverted
        // would glue garbage to the last unit of the Annex B stream.
        if (left <= kLengthFieldBytes) {
            return kTranscodeFailed;
        }
    }
    for (p = m_pBegin; p < m_pWrite;) {
        const uint32_t length = config_record::ReadBe32(p);
        p[0] = 0;
        p[1] = 0;
        p[2] = 0;
        p[3] = 1;
        p += kLengthFieldBytes + length;
    }
    return kTranscodeDone;
}

int32_t cH265NaluBuffer::Flush() {
    if (IsEmpty()) {
        return kTranscodeDone;
    }
    const int32_t converted = ConvertToAnnexB();
    if (converted == kTranscodeDone) {
        Deliver(m_pBegin, Size(), this);
    }
    Reset();
    return converted == kTranscodeDone ? kTranscodeDone : kTranscodeFailed;
}
