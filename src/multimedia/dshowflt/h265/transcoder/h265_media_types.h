// Conversion of an H.265 media type between its carriage forms: Annex B parameter sets
// (MEDIASUBTYPE_h265) and the hvcC record, bare (MEDIASUBTYPE_hvc1, _hev1) or inside an
// hvcC box (ISOMEDIATYPE_hvc1, _hev1). A converted type carries a FORMAT_VideoInfo block
// of 88 + n bytes with the n bytes of codec data behind the header, biSize 40 + n and
// biCompression the subtype's FOURCC.
#pragma once

#include "baseclasses/media_type.h"
#include "buffers/buffer.h"
#include "multimedia/dshowflt/h265/transcoder/hvcc_record_builder.h"
#include "platform/vt_platform.h"

// Makes *mt a type of the record form (0 to 3). The block first becomes a
// VIDEOINFOHEADER (ConvertToVideoInfo, no aspect correction; its failure is returned);
// a type that already has the target subtype is then left as it is. Annex B codec data
// becomes the record that BuildHvcCRecord builds (its failure is returned); a record is
// copied, wrapped in a box or taken out of one as the target needs. E_POINTER for null;
// E_INVALIDARG for another form; VFW_E_INVALID_MEDIA_TYPE for missing or empty codec
// data, a source subtype of neither form, or a boxed source under 8 bytes;
// E_OUTOFMEMORY when the block cannot be resized. The conversion works in place: on
// failure *mt may already hold the VIDEOINFOHEADER form of its block.
HRESULT BuildBoxMediaType(CMediaType* mt, H265MediaForm form);
// The same, building the new codec data in *work (its content is replaced), so that the
// caller chooses the buffer's allocator.
HRESULT BuildBoxMediaType(CMediaType* mt, H265MediaForm form, CBuffer* work);

// Forms 0 to 3: BuildBoxMediaType. Form 4: the block becomes a VIDEOINFOHEADER; an Annex
// B type is then left as it is; a length-prefixed type gets the parameter sets of its
// record (GetHvcCPayload, HvcCInfo::ParseHvcC), each behind 00 00 00 01, as the codec
// data of MEDIASUBTYPE_h265. E_POINTER for null; E_INVALIDARG for any other form;
// VFW_E_INVALID_MEDIA_TYPE for another subtype or a record that cannot be read;
// E_OUTOFMEMORY when the block cannot be resized.
HRESULT ConvertH265MediaType(CMediaType* mt, H265MediaForm form);

// *out's content becomes the parameter sets of the hvcC record or box in [data, data +
// length), each behind 00 00 00 01; *nalLengthSize (when not null) the record's
// lengthSizeMinusOne + 1. E_POINTER for null data or out; E_INVALIDARG for a negative
// length; VFW_E_INVALID_MEDIA_TYPE for a record that cannot be read (*out unchanged);
// otherwise the result of the buffer's Assign.
HRESULT HvcCToAnnexB(const BYTE* data, int length, CBuffer* out, BYTE* nalLengthSize = nullptr);

// The parameter sets, as Annex B units, that the length-prefixed direction puts in front
// of sync samples: those of a length-prefixed type's record. *converted holds them; the
// length is 0 when there are none.
void BoxTypeParameterSets(const CMediaType& input, CMediaType* converted, const BYTE** data,
                          DWORD* length);

// The record form of a length-prefixed subtype, by its family and its name.
H265MediaForm RecordFormOf(const GUID& subtype);
