// The family of a subtype GUID, told by its last twelve bytes.
#pragma once

#include "platform/vt_platform.h"

enum SubtypeFamily {
    // XXXXXXXX-0000-0010-8000-00AA00389B71: the FOURCC base GUID.
    kSubtypeFamilyFourcc = 0,
    // The FOURCC followed by the ASCII characters "ISOMEDIATYPE".
    kSubtypeFamilyIsoMediaType = 1,
    kSubtypeFamilyOther = 2,
};

// The first four bytes (the FOURCC) are not looked at.
int GetSubtypeFamily(GUID subtype);
