// The H.265 subtype identifiers and the tests that tell the two carriage forms apart:
// Annex B (h265, H265: parameter sets as start-code units in the format block) and
// length-prefixed (hvc1, HVC1, hev1, HEV1: an hvcC record, bare in the FOURCC family,
// inside an hvcC box in the ISOMEDIATYPE family).
#pragma once

#include "platform/dshow_guids.h"
#include "platform/vt_platform.h"

// A subtype of the ISOMEDIATYPE family: the four FOURCC characters, then the twelve
// ASCII characters "ISOMEDIATYPE", as the GUID's 16 bytes.
constexpr GUID VtIsoMediaTypeGuid(DWORD fcc) {
    return GUID{fcc,
                static_cast<uint16_t>('I' | ('S' << 8)),
                static_cast<uint16_t>('O' | ('M' << 8)),
                {'E', 'D', 'I', 'A', 'T', 'Y', 'P', 'E'}};
}

constexpr DWORD kFourcc_h265 = VtFourcc('h', '2', '6', '5');
constexpr DWORD kFourcc_H265 = VtFourcc('H', '2', '6', '5');
constexpr DWORD kFourcc_hvc1 = VtFourcc('h', 'v', 'c', '1');
constexpr DWORD kFourcc_HVC1 = VtFourcc('H', 'V', 'C', '1');
constexpr DWORD kFourcc_hev1 = VtFourcc('h', 'e', 'v', '1');
constexpr DWORD kFourcc_HEV1 = VtFourcc('H', 'E', 'V', '1');
constexpr DWORD kFourcc_avc1 = VtFourcc('a', 'v', 'c', '1');
constexpr DWORD kFourcc_V264 = VtFourcc('V', '2', '6', '4');

inline constexpr GUID MEDIASUBTYPE_h265 = VtFourccGuid(kFourcc_h265);
inline constexpr GUID MEDIASUBTYPE_H265 = VtFourccGuid(kFourcc_H265);
inline constexpr GUID MEDIASUBTYPE_hvc1 = VtFourccGuid(kFourcc_hvc1);
inline constexpr GUID MEDIASUBTYPE_HVC1 = VtFourccGuid(kFourcc_HVC1);
inline constexpr GUID MEDIASUBTYPE_hev1 = VtFourccGuid(kFourcc_hev1);
inline constexpr GUID MEDIASUBTYPE_HEV1 = VtFourccGuid(kFourcc_HEV1);
inline constexpr GUID ISOMEDIATYPE_hvc1 = VtIsoMediaTypeGuid(kFourcc_hvc1);
inline constexpr GUID ISOMEDIATYPE_HVC1 = VtIsoMediaTypeGuid(kFourcc_HVC1);
inline constexpr GUID ISOMEDIATYPE_hev1 = VtIsoMediaTypeGuid(kFourcc_hev1);
inline constexpr GUID ISOMEDIATYPE_HEV1 = VtIsoMediaTypeGuid(kFourcc_HEV1);
// Its codec data begins with a 16-bit little-endian byte count that includes itself.
inline constexpr GUID MEDIASUBTYPE_V264 = VtFourccGuid(kFourcc_V264);

// MEDIASUBTYPE_h265 and MEDIASUBTYPE_H265. False for null.
bool IsH265Subtype(const GUID* subtype);
// The eight hvc1, HVC1, hev1 and HEV1 subtypes of both families. False for null.
bool IsBoxSubtype(const GUID* subtype);
// The four hev1 and HEV1 subtypes of both families. False for null.
bool IsHev1Subtype(const GUID* subtype);
// h265 and H265.
bool IsH265Fourcc(DWORD fourcc);
// hvc1, HVC1, hev1 and HEV1.
bool IsBoxFourcc(DWORD fourcc);
