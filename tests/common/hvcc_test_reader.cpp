/*
 * Parses a configuration record into plain fields and arrays of units, and writes such arrays back
 * as a record or as a start-code stream. One parser serves two callers: the strict reader also
 * refuses a set reserved bit and leftover bytes, while the stream conversion asks only that the
 * arrays can be walked. Units are copied out, so results do not depend on the input bytes
 * afterwards.
 */
#include "common/hvcc_test_reader.h"

namespace vt_test {

namespace {

using Bytes = std::vector<uint8_t>;

// 22 bytes of fixed fields, then numOfArrays.
constexpr size_t kArraysOffset = 23;

enum class Check {
    kExact,  // reserved bit of each array 0, no bytes behind the last array
    kWalk,   // only what walking the arrays needs
};

// Fills *r while it goes, so after a false return the fixed fields and the arrays before the bad
// one may already be set. *error is written only on failure.
bool Read(const Bytes& b, HvcCRecord* r, std::string* error, Check check) {
    if (b.size() < kArraysOffset) {
        *error = "shorter than 23 bytes";
        return false;
    }
    auto be16 = [&](size_t i) { return static_cast<uint16_t>((b[i] << 8) | b[i + 1]); };
    r->configurationVersion = b[0];
    r->general_profile_space = b[1] >> 6;
    r->general_tier_flag = (b[1] >> 5) & 1;
    r->general_profile_idc = b[1] & 0x1F;
    r->general_profile_compatibility_flags =
        (uint32_t(b[2]) << 24) | (uint32_t(b[3]) << 16) | (uint32_t(b[4]) << 8) | b[5];
    r->general_constraint_indicator_flags = 0;
    // Six bytes, 6 to 11, are shifted in from the most significant end to make the 48-bit value.
    for (size_t i = 6; i < 12; ++i)
        r->general_constraint_indicator_flags = (r->general_constraint_indicator_flags << 8) | b[i];
    r->general_level_idc = b[12];
    r->min_spatial_segmentation_idc = be16(13) & 0x0FFF;
    r->parallelismType = b[15] & 3;
    r->chromaFormat = b[16] & 3;
    r->bitDepthLumaMinus8 = b[17] & 7;
    r->bitDepthChromaMinus8 = b[18] & 7;
    r->avgFrameRate = be16(19);
    r->constantFrameRate = b[21] >> 6;
    r->numTemporalLayers = (b[21] >> 3) & 7;
    r->temporalIdNested = (b[21] >> 2) & 1;
    r->lengthSizeMinusOne = b[21] & 3;
    // Each comparison adds 1 when its reserved bits are all ones. A lower count does not fail the
    // read; the caller decides what to make of it.
    r->reservedGroupsAllOnes = ((b[13] >> 4) == 0xF) + ((b[15] >> 2) == 0x3F) +
                               ((b[16] >> 2) == 0x3F) + ((b[17] >> 3) == 0x1F) +
                               ((b[18] >> 3) == 0x1F);
    r->arrays.clear();
    size_t p = kArraysOffset;
    for (unsigned i = 0; i < b[22]; ++i) {
        // p starts at 23, which the size check covers, and moves only over bytes already checked,
        // so it never passes b.size() and this unsigned subtraction cannot wrap.
        if (b.size() - p < 3) {
            *error = "array " + std::to_string(i) + " header cut";
            return false;
        }
        HvcCArray a;
        a.arrayCompleteness = b[p] >> 7;
        a.nalUnitType = b[p] & 0x3F;
        if (check == Check::kExact && (b[p] & 0x40)) {
            *error = "reserved bit of array " + std::to_string(i) + " set";
            return false;
        }
        const unsigned numNalus = be16(p + 1);
        p += 3;
        for (unsigned j = 0; j < numNalus; ++j) {
            if (b.size() - p < 2) {
                *error = "unit length cut";
                return false;
            }
            const size_t n = be16(p);
            p += 2;
            if (b.size() - p < n) {
                *error = "unit cut";
                return false;
            }
            // A length of 0 is accepted and kept as an empty unit.
            a.units.emplace_back(b.begin() + p, b.begin() + p + n);
            p += n;
        }
        r->arrays.push_back(std::move(a));
    }
    if (check == Check::kExact && p != b.size()) {
        *error = std::to_string(b.size() - p) + " bytes behind the last array";
        return false;
    }
    return true;
}

}  // namespace

bool ReadHvcCRecord(const Bytes& bytes, HvcCRecord* record, std::string* error) {
    return Read(bytes, record, error, Check::kExact);
}

Bytes WriteHvcCRecord(const Bytes& fixed, const std::vector<HvcCArray>& arrays) {
    // fixed must hold at least 22 bytes; anything after them is ignored, since the array count and
    // the arrays are written anew.
    Bytes out(fixed.begin(), fixed.begin() + 22);
    out.push_back(static_cast<uint8_t>(arrays.size()));
    for (const HvcCArray& a : arrays) {
        // Completeness 1 with type 32 gives 0xA0. The type is not masked, so a value of 64 or more
        // would spill into the reserved bit or the completeness bit.
        out.push_back(static_cast<uint8_t>((a.arrayCompleteness << 7) | a.nalUnitType));
        // Only the low 16 bits of the unit count, and of each unit size below, are stored.
        out.push_back(static_cast<uint8_t>(a.units.size() >> 8));
        out.push_back(static_cast<uint8_t>(a.units.size()));
        for (const Bytes& u : a.units) {
            out.push_back(static_cast<uint8_t>(u.size() >> 8));
            out.push_back(static_cast<uint8_t>(u.size()));
            out.insert(out.end(), u.begin(), u.end());
        }
    }
    return out;
}

Bytes HvcCRecordToAnnexB(const Bytes& record) {
    HvcCRecord r;
    std::string error;
    // A cut array yields an empty result, even when units before the cut were read.
    if (!Read(record, &r, &error, Check::kWalk))
        return {};
    Bytes out;
    for (const HvcCArray& a : r.arrays) {
        for (const Bytes& u : a.units) {
            out.insert(out.end(), {0, 0, 0, 1});
            out.insert(out.end(), u.begin(), u.end());
        }
    }
    return out;
}

}  // namespace vt_test
