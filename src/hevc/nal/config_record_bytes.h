// Big-endian fields of decoder configuration records and box headers
// (ISO/IEC 14496-12 4.2, ISO/IEC 14496-15 5.3.3.1 and 8.3.3.1).
#pragma once

#include <cstdint>

#include "platform/vt_platform.h"

namespace config_record {

// ISO/IEC 14496-12 4.2: a box header is a 32-bit size and a 4-byte type.
constexpr int kBoxHeaderSize = 8;
// The Annex B start code written in front of each parameter set (H.265 B.2, H.264 B.1).
constexpr BYTE kStartCode4[4] = {0x00, 0x00, 0x00, 0x01};
constexpr int kStartCode4Size = 4;

inline uint16_t ReadBe16(const BYTE* p) {
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

inline uint32_t ReadBe32(const BYTE* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

inline void WriteBe16(BYTE* p, uint16_t v) {
    p[0] = static_cast<BYTE>(v >> 8);
    p[1] = static_cast<BYTE>(v);
}

inline void WriteBe32(BYTE* p, uint32_t v) {
    p[0] = static_cast<BYTE>(v >> 24);
    p[1] = static_cast<BYTE>(v >> 16);
    p[2] = static_cast<BYTE>(v >> 8);
    p[3] = static_cast<BYTE>(v);
}

}  // namespace config_record
