/*
 * Translates slice_type into picture type codes, which count the other way: 0 (B) gives 3, 2 (I)
 * gives 1.
 */
#include "hevc/syntax/h265_slice_header.h"

#include "hevc/syntax/picture_type.h"

int H265SliceHeaderInfo::GetPictureType() const {
    switch (slice_type) {
        case kH265SliceTypeI:
            return kPictureTypeI;
        case kH265SliceTypeP:
            return kPictureTypeP;
        case kH265SliceTypeB:
            return kPictureTypeB;
        default:
            return kPictureTypeOther;
    }
}
