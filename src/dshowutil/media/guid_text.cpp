/*
 * Turns GUIDs into text, with names for two known values, and compares them with null pointers
 * allowed. Other text is written into per-thread buffers, so the caller frees nothing but must use
 * or copy it before later calls come round to the same buffer.
 */
#include "dshowutil/media/guid_text.h"

#include <cstdio>
#include <cstring>

#include "platform/dshow_guids.h"

const GUID MEDIASUBTYPE_UDPStream = {
    0x2C3B5F16, 0x8E4A, 0x4D7B, {0x9C, 0x31, 0x6A, 0x0E, 0x5B, 0x72, 0xD4, 0x19}};

namespace {

constexpr int kGuidTextBuffers = 4;

}  // namespace

int FormatGuid(char* dst, const GUID* guid) {
    return std::snprintf(dst, kGuidTextSize, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                         (unsigned)guid->Data1, (unsigned)guid->Data2, (unsigned)guid->Data3,
                         guid->Data4[0], guid->Data4[1], guid->Data4[2], guid->Data4[3],
                         guid->Data4[4], guid->Data4[5], guid->Data4[6], guid->Data4[7]);
}

const char* GuidToText(const GUID* guid) {
    if (guid == nullptr) {
        return "(NULL)";
    }
    if (*guid == GUID_NULL) {
        return "GUID_NULL";
    }
    if (*guid == MEDIASUBTYPE_UDPStream) {
        return "MEDIASUBTYPE_UDPStream";
    }
    static thread_local char buffers[kGuidTextBuffers][kGuidTextSize];
    static thread_local int next = 0;
    char* text = buffers[next];
    // The index runs 0, 1, 2, 3, 0: four results can stand in one output statement, and a fifth
    // overwrites the first.
    next = (next + 1) % kGuidTextBuffers;
    FormatGuid(text, guid);
    return text;
}

BOOL IsNullGuid(const GUID* guid) {
    return guid == nullptr || *guid == GUID_NULL;
}

BOOL GuidEquals(const GUID* a, const GUID* b) {
    if (a == nullptr || b == nullptr) {
        // At least one pointer is null here, so they are equal only when both are.
        return a == b;
    }
    return std::memcmp(a, b, sizeof(GUID)) == 0;
}
