// Picture type codes of samples, slice headers and the probes.
#pragma once

#include "platform/vt_platform.h"

// Only kPictureTypeI makes an output sample a sync point.
enum PictureType : DWORD {
    kPictureTypeNone = 0,  // no properties: slices before any first slice, or the units
                           // delivered after the last picture at end of stream
    kPictureTypeI = 1,     // an IRAP picture: a sync point
    kPictureTypeP = 2,
    kPictureTypeB = 3,
    kPictureTypeOther = 6,  // any other picture; on input: not a sync point
};
