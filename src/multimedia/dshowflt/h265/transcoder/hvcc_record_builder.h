// Building the HEVCDecoderConfigurationRecord (ISO/IEC 14496-15 8.3.3.1) of a media type
// from Annex B parameter sets: the record's fixed part from the VPS and SPS, then one
// array per parameter-set type, bare or inside an hvcC box.
#pragma once

#include "buffers/buffer.h"
#include "platform/vt_platform.h"

// The media type a conversion makes.
enum H265MediaForm : int {
    kH265FormIsoHvc1 = 0,  // ISOMEDIATYPE_hvc1: the record inside an hvcC box
    kH265FormHvc1 = 1,     // MEDIASUBTYPE_hvc1: the bare record
    kH265FormIsoHev1 = 2,  // ISOMEDIATYPE_hev1: the record inside an hvcC box
    kH265FormHev1 = 3,     // MEDIASUBTYPE_hev1: the bare record
    kH265FormAnnexB = 4,   // MEDIASUBTYPE_h265: Annex B parameter sets
};

inline bool IsRecordForm(int form) {
    return form >= kH265FormIsoHvc1 && form <= kH265FormHev1;
}
inline bool IsBoxedForm(H265MediaForm form) {
    return form == kH265FormIsoHvc1 || form == kH265FormIsoHev1;
}
inline bool IsHev1Form(H265MediaForm form) {
    return form == kH265FormIsoHev1 || form == kH265FormHev1;
}

// The first header byte of the first NAL unit of the type ((byte >> 1) & 0x3F) in Annex
// B data, counting only units with at least three bytes behind their start code; null
// when there is none, for null data or a length of 0 or less.
const BYTE* FindNalOfType(const BYTE* data, int length, unsigned type);

// Appends to the record in *out (at least its 23-byte fixed part) one array holding
// every unit of the type in the Annex B data, and counts it in numOfArrays. The array
// is complete (array_completeness 1) for a VPS, SPS or PPS unless hev1Form. A unit runs
// from its header to the next start code (less the zero byte of a four-byte start code)
// or to the end of the data. S_OK, with nothing added when the data has no unit of the
// type; E_INVALIDARG for a unit longer than 65535 bytes, more than 65535 units, a record
// that already counts 255 arrays or is shorter than its fixed part; E_POINTER for a null
// out; the buffer's failure (E_OUTOFMEMORY). On failure *out is as it was. data must
// not lie inside *out.
HRESULT AppendHvcCArray(CBuffer* out, unsigned type, const BYTE* data, int length, bool hev1Form);

// *out becomes the record of the form (0 to 3) for the Annex B parameter sets in data:
// arrays for the VPS, SPS, PPS and prefix SEI units, in that order, and for forms 0 and 2
// the 8-byte hvcC box header in front. E_POINTER for null data or out; E_INVALIDARG for
// another form, data in which the scanner does not parse a VPS, an SPS and a PPS (also
// when its arrays cannot be allocated), an SPS value that does not fit its record field,
// or a unit the record cannot describe; E_OUTOFMEMORY when the buffer cannot grow. On
// failure *out is empty: no partial record is left behind.
HRESULT BuildHvcCRecord(const BYTE* data, int length, CBuffer* out, H265MediaForm form);
