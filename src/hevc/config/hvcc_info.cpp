#include "hevc/config/hvcc_info.h"

#include <cstddef>

#include "hevc/nal/config_record_bytes.h"
#include "hevc/nal/tag_search.h"
#include "platform/dshow_guids.h"

using config_record::kBoxHeaderSize;
using config_record::ReadBe16;
using config_record::ReadBe32;

namespace {

// ISO/IEC 14496-15 8.3.3.1: each array starts with array_completeness, reserved and
// NAL_unit_type in one byte, then numNalus (16 bits); each unit with nalUnitLength (16).
constexpr ptrdiff_t kArrayHeaderSize = 3;
constexpr ptrdiff_t kNalUnitLengthSize = 2;
constexpr BYTE kHvcCConfigurationVersion = 1;

}  // namespace

HRESULT HvcCInfo::ParseHvcC(const BYTE* begin, const BYTE* end) {
    parameterSets.Free();
    if (!begin || !end || end < begin)
        return E_POINTER;

    // A box header can stand only at the start of the data. Anywhere else the bytes
    // "hvcC" are record content (a profile flag pattern, a unit's payload) and the range
    // is read as a bare record.
    const ptrdiff_t available = end - begin;
    if (available >= kBoxHeaderSize && ReadBe32(begin + 4) == kTagHvcC) {
        const uint32_t boxSize = ReadBe32(begin);
        const bool fits = boxSize > static_cast<uint32_t>(kBoxHeaderSize) &&
                          boxSize <= static_cast<uint64_t>(available);
        // A bare record begins with configurationVersion 1, and its compatibility flags
        // (bytes 2 to 5) may spell anything; as a box size that first byte would claim
        // 16 MiB or more. Such a range is the record, not a box.
        const bool bareRecord = !fits && begin[0] == kHvcCConfigurationVersion;
        if (!fits && !bareRecord)
            return VFW_E_INVALID_MEDIA_TYPE;
        if (fits) {
            end = begin + boxSize;
            begin += kBoxHeaderSize;
        }
    }

    if (end - begin < kHvcCFixedPartSize)
        return E_FAIL;
    const BYTE* p = begin;
    configurationVersion = p[0];
    general_profile_space = static_cast<BYTE>(p[1] >> 6);
    general_tier_flag = static_cast<BYTE>((p[1] >> 5) & 1);
    general_profile_idc = static_cast<BYTE>(p[1] & 0x1F);
    general_level_idc = p[12];
    nalLengthSize = static_cast<BYTE>((p[21] & 3) + 1);  // lengthSizeMinusOne + 1
    const unsigned numOfArrays = p[22];
    p += kHvcCFixedPartSize;

    for (unsigned i = 0; i < numOfArrays; i++) {
        if (end - p < kArrayHeaderSize)
            return E_FAIL;
        // Byte 0 (array_completeness, NAL_unit_type) is not looked at: every array's
        // units are taken.
        const unsigned numNalus = ReadBe16(p + 1);
        p += kArrayHeaderSize;
        for (unsigned j = 0; j < numNalus; j++) {
            if (end - p < kNalUnitLengthSize)
                return E_FAIL;
            const ptrdiff_t nalUnitLength = ReadBe16(p);
            p += kNalUnitLengthSize;
            if (end - p < nalUnitLength)
                return E_FAIL;
            // Room for the start code and the unit first, so that the buffer only ever
            // holds whole units.
            HRESULT hr = parameterSets.ReserveAdditional(config_record::kStartCode4Size +
                                                         static_cast<int>(nalUnitLength));
            if (FAILED(hr))
                return hr;
            parameterSets.Append(config_record::kStartCode4, config_record::kStartCode4Size);
            parameterSets.Append(p, static_cast<int>(nalUnitLength));
            p += nalUnitLength;
        }
    }
    return S_OK;
}
