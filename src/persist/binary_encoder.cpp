/*
 * Converts bytes to hex digits and back. Target chooses the output, the loop in Encode or Decode
 * fills it, and Done accounts for what was written. No partial input is carried between calls, so
 * finishing, flushing and resetting have nothing to do.
 */
#include "persist/binary_encoder.h"

namespace {

const char kHexDigits[] = "0123456789ABCDEF";

int HexValue(BYTE c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

CNXBinaryEncoder::CNXBinaryEncoder() = default;
CNXBinaryEncoder::~CNXBinaryEncoder() = default;

void CNXBinaryEncoder::Finish(BYTE**, int*) {}
void CNXBinaryEncoder::FlushPending(BYTE**, int*) {}
void CNXBinaryEncoder::Reset() {}

bool CNXBinaryEncoder::Target(BYTE* dst, int cap, BYTE** out, int* room) {
    if (dst) {
        *out = dst;
        *room = cap < 0 ? 0 : cap;
        return true;
    }
    // The reservation must come before the pointer is taken, since growing the block may move it.
    if (FAILED(ReserveAdditional(kOwnBlockStep)))
        return false;
    *out = m_pData + m_nSize;
    *room = m_nCapacity - m_nSize;
    return true;
}

int CNXBinaryEncoder::Done(BYTE* dst, int written) {
    if (!dst)
        m_nSize += written;
    return written;
}

int CNXBinaryEncoder::Encode(const BYTE* src, int srcLen, BYTE* dst, int cap) {
    BYTE* out;
    int room;
    if (!Target(dst, cap, &out, &room) || !src)
        return 0;
    int written = 0;
    // A pair is written whole or not at all: room for 5 characters takes 4, and room for 0 or 1
    // takes none.
    for (int i = 0; i < srcLen && written <= room - 2; ++i) {
        out[written++] = static_cast<BYTE>(kHexDigits[src[i] >> 4]);
        out[written++] = static_cast<BYTE>(kHexDigits[src[i] & 0x0F]);
    }
    return Done(dst, written);
}

int CNXBinaryEncoder::Decode(const BYTE* src, int srcLen, BYTE* dst, int cap) {
    BYTE* out;
    int room;
    if (!Target(dst, cap, &out, &room) || !src || srcLen <= 0)
        return 0;
    int written = 0;
    int i = 0;
    while (srcLen - i >= 2 && written < room) {
        const int high = HexValue(src[i]);
        const int low = HexValue(src[i + 1]);
        if (high < 0 || low < 0)
            break;
        out[written++] = static_cast<BYTE>(high * 16 + low);
        i += 2;
    }
    // "4D7" decodes to 4D 70, and "4DG1" to 4D F0.
    if (i < srcLen && written < room) {
        const int high = HexValue(src[i]);
        out[written++] = static_cast<BYTE>(high < 0 ? 0xF0 : high * 16);
    }
    return Done(dst, written);
}
