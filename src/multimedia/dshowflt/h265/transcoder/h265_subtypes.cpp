/*
 * Sorts subtype GUIDs and FOURCCs into the two carriage forms by exact comparison with fixed
 * values, keeping no state; a code of neither form, such as avc1, fails every test.
 */
#include "multimedia/dshowflt/h265/transcoder/h265_subtypes.h"

namespace {

const GUID* const kBoxSubtypes[] = {
    &MEDIASUBTYPE_hvc1, &MEDIASUBTYPE_HVC1, &MEDIASUBTYPE_hev1, &MEDIASUBTYPE_HEV1,
    &ISOMEDIATYPE_hvc1, &ISOMEDIATYPE_HVC1, &ISOMEDIATYPE_hev1, &ISOMEDIATYPE_HEV1,
};

// Each entry is also in kBoxSubtypes, so a hev1 subtype passes both tests; keep it so when adding
// one.
const GUID* const kHev1Subtypes[] = {
    &MEDIASUBTYPE_hev1,
    &MEDIASUBTYPE_HEV1,
    &ISOMEDIATYPE_hev1,
    &ISOMEDIATYPE_HEV1,
};

template <size_t N>
bool IsOneOf(const GUID* subtype, const GUID* const (&set)[N]) {
    if (!subtype)
        return false;
    for (const GUID* candidate : set) {
        // Compares the GUID values, not the pointers, so a caller's own copy matches.
        if (*subtype == *candidate)
            return true;
    }
    return false;
}

}  // namespace

bool IsH265Subtype(const GUID* subtype) {
    return subtype && (*subtype == MEDIASUBTYPE_h265 || *subtype == MEDIASUBTYPE_H265);
}

bool IsBoxSubtype(const GUID* subtype) {
    return IsOneOf(subtype, kBoxSubtypes);
}

bool IsHev1Subtype(const GUID* subtype) {
    return IsOneOf(subtype, kHev1Subtypes);
}

bool IsH265Fourcc(DWORD fourcc) {
    return fourcc == kFourcc_h265 || fourcc == kFourcc_H265;
}

bool IsBoxFourcc(DWORD fourcc) {
    // Case matters: hvc1 and HVC1 match, a mixed Hvc1 does not.
    return fourcc == kFourcc_hvc1 || fourcc == kFourcc_HVC1 || fourcc == kFourcc_hev1 ||
           fourcc == kFourcc_HEV1;
}
