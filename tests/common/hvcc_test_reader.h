// Test-only: reads and writes HEVCDecoderConfigurationRecord (ISO/IEC 14496-15 8.3.3.1)
// without the code under test, so that tests have their own view of a record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vt_test {

struct HvcCArray {
    uint8_t arrayCompleteness;
    uint8_t nalUnitType;
    std::vector<std::vector<uint8_t>> units;
};

struct HvcCRecord {
    uint8_t configurationVersion;
    uint8_t general_profile_space;
    uint8_t general_tier_flag;
    uint8_t general_profile_idc;
    uint32_t general_profile_compatibility_flags;
    uint64_t general_constraint_indicator_flags;  // 48 bits
    uint8_t general_level_idc;
    uint16_t min_spatial_segmentation_idc;
    uint8_t parallelismType;
    uint8_t chromaFormat;
    uint8_t bitDepthLumaMinus8;
    uint8_t bitDepthChromaMinus8;
    uint16_t avgFrameRate;
    uint8_t constantFrameRate;
    uint8_t numTemporalLayers;
    uint8_t temporalIdNested;
    uint8_t lengthSizeMinusOne;
    // How many of the five groups of reserved bits in front of the small fields are all
    // ones: 5 for a well-formed record.
    unsigned reservedGroupsAllOnes;
    std::vector<HvcCArray> arrays;
};

// False unless the bytes are exactly one record: an array with its reserved bit set, a
// cut array or bytes behind the last array are refused, with *error saying which.
bool ReadHvcCRecord(const std::vector<uint8_t>& bytes, HvcCRecord* record, std::string* error);

// The record back as bytes: fixed (bytes 0 to 21) and the arrays.
std::vector<uint8_t> WriteHvcCRecord(const std::vector<uint8_t>& fixed,
                                     const std::vector<HvcCArray>& arrays);

// The units of every array in record order, each behind 00 00 00 01; empty when an array
// is cut. Looser than ReadHvcCRecord: the arrays' reserved bit and bytes behind the last
// array are not looked at.
std::vector<uint8_t> HvcCRecordToAnnexB(const std::vector<uint8_t>& record);

}  // namespace vt_test
