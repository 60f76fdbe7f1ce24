// AvcCRecordBuilder: builds an avcC box (ISO/IEC 14496-15 5.3.3.1, inside an
// ISO/IEC 14496-12 box header) from the SPS and PPS units of H.264 data.
#pragma once

#include "hevc/syntax/heap_array.h"
#include "platform/vt_platform.h"

class AvcCRecordBuilder {
public:
    AvcCRecordBuilder() = default;
    ~AvcCRecordBuilder();
    AvcCRecordBuilder(const AvcCRecordBuilder&) = delete;
    AvcCRecordBuilder& operator=(const AvcCRecordBuilder&) = delete;

    // data holds NAL units in any form of DetectNalForm. True when a box was built from
    // its first SPS and every later SPS and PPS: box size, "avcC", configurationVersion 1,
    // the profile and level bytes of the first SPS, lengthSizeMinusOne 3, then the SPS and
    // PPS entries. False, with no record, when there is no SPS or PPS, the first SPS has
    // fewer than three bytes after its header, a unit is longer than 65535 bytes, there
    // are more than 31 SPS or 255 PPS, or memory runs out. For null data or len 8 or less
    // false, and the previous record stays.
    bool MakeAvcCRecord(const BYTE* data, int len);

    // The box, from the runtime heap; null when none.
    HeapArray<BYTE> m_pRecord;
    int m_nRecordSize = 0;

private:
    void Release();
};
