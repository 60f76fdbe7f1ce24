// HvcCInfo: what the reader takes from an HEVCDecoderConfigurationRecord
// (ISO/IEC 14496-15 8.3.3.1), bare or inside its hvcC box: the NAL length size, a few
// profile fields, and every NAL unit of the record's arrays as Annex B units.
#pragma once

#include "buffers/buffer.h"
#include "platform/vt_platform.h"

// ISO/IEC 14496-15 8.3.3.1: configurationVersion up to and including numOfArrays.
constexpr int kHvcCFixedPartSize = 23;

struct HvcCInfo {
    BYTE nalLengthSize = 4;  // lengthSizeMinusOne + 1, 1 to 4
    BYTE configurationVersion = 255;
    BYTE general_profile_space = 0;
    BYTE general_tier_flag = 0;
    BYTE general_profile_idc = 0;
    BYTE general_level_idc = 0;
    // Every NAL unit of every array, whatever its type, in record order, each behind
    // 00 00 00 01.
    CBuffer parameterSets;

    // [begin, end) is a bare record, or an hvcC box: a box header at the start of the
    // range (its type "hvcC" at offset 4) whose size fits the range.
    // S_OK; VFW_E_INVALID_MEDIA_TYPE for a box whose size is 8 or less or runs past end;
    // E_FAIL for a record that ends inside its fixed part, an array header or a unit;
    // E_OUTOFMEMORY when the buffer cannot grow; E_POINTER for a null range. The previous
    // parameter sets are released first; on a failure the fields and the buffer keep
    // the whole units taken up to there.
    HRESULT ParseHvcC(const BYTE* begin, const BYTE* end);
};
