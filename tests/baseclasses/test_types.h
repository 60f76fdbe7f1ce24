// Media types and sample descriptions shared by the graph tests' filters.
#pragma once

#include <optional>
#include <vector>

#include "baseclasses/media_type.h"

// FOURCC video subtypes of the test streams: two the pass-through takes, one it
// refuses.
constexpr DWORD kFourccA = 0x31415456;        // 'VTA1'
constexpr DWORD kFourccB = 0x32415456;        // 'VTA2'
constexpr DWORD kFourccRefused = 0x39585456;  // 'VTX9'

GUID FourccSubtype(DWORD fourcc);

// MEDIATYPE_Video, the FOURCC subtype and a VIDEOINFOHEADER of width x height.
CMediaType VideoType(DWORD fourcc, LONG width, LONG height);

// What the source sends, and what the sink should see, for one sample.
struct SampleSpec {
    std::vector<BYTE> bytes;
    bool hasTime;
    bool hasStop;
    REFERENCE_TIME start;
    REFERENCE_TIME stop;
    bool sync;
    bool discontinuity;
    bool preroll;
    // The new media type the sample carries, when it carries one.
    std::optional<CMediaType> newType;
};

// `length` bytes of a pattern that differs from sample to sample.
std::vector<BYTE> PatternBytes(size_t length, unsigned seed);
