// Feeds bytes to every H.265 syntax parser.
//
// Input: byte 0 selects what runs (0 VPS, 1 SPS, 2 PPS, 3 slice-header start, anything
// else all of them). For 3 and above, bytes 1 and 2 are the lengths of an SPS and a PPS
// payload and byte 3 the slice's nal_unit_type; the SPS, the PPS and the slice payload
// follow, and the slice is read with the records parsed from them. For 0 to 2 the payload
// starts at byte 1.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "hevc/syntax/h265_parameter_sets.h"

namespace {

void Check(bool condition) {
    if (!condition)
        __builtin_trap();
}

void CheckSps(const H265SpsRecord& sps) {
    Check(sps.slice_segment_address_bits <= kH265MaxSliceAddressBits);
    Check(sps.num_short_term_ref_pic_sets <= kH265ShortTermRpsCapacity);
    for (const H265ShortTermRps& rps : sps.short_term_ref_pic_sets) {
        Check(rps.NumNegativePics >= 0 && rps.NumPositivePics >= 0);
        Check(rps.NumNegativePics <= static_cast<int32_t>(kH265RpsListCapacity));
        Check(rps.NumPositivePics <= static_cast<int32_t>(kH265RpsListCapacity));
        Check(rps.NumDeltaPocs == rps.NumNegativePics + rps.NumPositivePics);
    }
}

void RunVps(const uint8_t* p, const uint8_t* end) {
    H265VpsRecord vps;
    CRbspBitReader reader(p, end);
    const HRESULT hr = reader.ParseVps(&vps);
    Check(hr == S_OK || hr == kH265ParseRefused || hr == E_OUTOFMEMORY);
    Check((vps.vps_num_hrd_parameters == 0) == !vps.hrd_entries);
    for (uint32_t i = 0; i < vps.vps_num_hrd_parameters; ++i) {
        Check(vps.hrd_entries[i].cprms_present_flag <= 1);
    }
}

void RunPps(const uint8_t* p, const uint8_t* end, H265PpsRecord* pps) {
    CRbspBitReader reader(p, end);
    const HRESULT hr = reader.ParsePps(pps);
    Check(hr == S_OK || hr == kH265ParseRefused || hr == E_OUTOFMEMORY);
    Check(pps->num_tile_columns_minus1 < kH265MaxTileColumns);
    Check(pps->num_tile_rows_minus1 < kH265MaxTileRows);
    // Every entry the counts name lies inside its array (the address checker sees it).
    volatile uint32_t sink = 0;
    if (pps->column_width_minus1) {
        for (uint32_t i = 0; i < pps->num_tile_columns_minus1; ++i) {
            sink = sink + pps->column_width_minus1[i];
        }
    }
    if (pps->row_height_minus1) {
        for (uint32_t i = 0; i < pps->num_tile_rows_minus1; ++i) {
            sink = sink + pps->row_height_minus1[i];
        }
    }
}

void RunSps(const uint8_t* p, const uint8_t* end, H265SpsRecord* sps) {
    CRbspBitReader reader(p, end);
    const HRESULT hr = reader.ParseSps(sps);
    Check(hr == S_OK || hr == kH265ParseRefused);
    CheckSps(*sps);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    const uint8_t* const end = data + size;
    if (mode <= 2) {
        const uint8_t* p = data + 1;
        if (mode == 0) {
            RunVps(p, end);
        } else if (mode == 1) {
            std::unique_ptr<H265SpsRecord> sps(new H265SpsRecord());
            RunSps(p, end, sps.get());
        } else {
            H265PpsRecord pps;
            RunPps(p, end, &pps);
        }
        return 0;
    }
    if (size < 4)
        return 0;
    const size_t spsSize = data[1];
    const size_t ppsSize = data[2];
    const unsigned nalUnitType = data[3] & 0x3F;
    const uint8_t* p = data + 4;
    if (static_cast<size_t>(end - p) < spsSize + ppsSize)
        return 0;
    const uint8_t* const spsBytes = p;
    const uint8_t* const ppsBytes = spsBytes + spsSize;
    const uint8_t* const sliceBytes = ppsBytes + ppsSize;

    std::unique_ptr<H265SpsRecord> sps(new H265SpsRecord());
    RunSps(spsBytes, ppsBytes, sps.get());
    H265PpsRecord pps;
    RunPps(ppsBytes, sliceBytes, &pps);
    if (mode > 3)
        RunVps(data + 1, end);

    H265SliceHeaderInfo info;
    CRbspBitReader reader(sliceBytes, end);
    Check(reader.ParseSliceHeaderStart(&info, nalUnitType, sps.get(), &pps) == S_OK);
    if (mode > 3) {
        // The set a slice header codes itself, predicted from the SPS's table.
        CRbspBitReader rpsReader(sliceBytes, end);
        const HRESULT hr = rpsReader.ParseShortTermRps(sps->short_term_ref_pic_sets,
                                                       sps->num_short_term_ref_pic_sets, sps.get());
        Check(hr == S_OK || hr == kH265ParseRefused);
        CheckSps(*sps);
    }
    return 0;
}
