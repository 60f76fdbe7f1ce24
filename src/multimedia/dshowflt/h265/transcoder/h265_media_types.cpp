/*
 * Rewrites a media type in place so that its codec data is Annex B parameter sets, a bare hvcC
 * record or a boxed one. Both directions first turn the format block into a VIDEOINFOHEADER, then
 * build the new codec data in a separate buffer, and SetCodecData installs it last. The separate
 * buffer is needed because the source bytes lie in the very block that SetCodecData resizes.
 * ConvertH265MediaType is the general entry: it sends record forms to BuildBoxMediaType and
 * handles Annex B itself. A failure after the first step leaves the caller's type with its block
 * already converted.
 */
#include "multimedia/dshowflt/h265/transcoder/h265_media_types.h"

#include <climits>
#include <cstring>

#include "dshowutil/media/video_format.h"
#include "dshowutil/media/video_info_convert.h"
#include "hevc/config/hvcc_info.h"
#include "hevc/nal/config_record_bytes.h"
#include "hevc/nal/tag_search.h"
#include "multimedia/dshowflt/h265/transcoder/h265_codec_data.h"
#include "multimedia/dshowflt/h265/transcoder/h265_subtypes.h"

using config_record::kBoxHeaderSize;

namespace {

// What SetCodecData writes into a type for one form. The table is indexed by the enumerator's
// value, so its rows must stay in the order of H265MediaForm.
struct FormTarget {
    const GUID* subtype;
    DWORD fourcc;
};

// By H265MediaForm.
const FormTarget kFormTargets[] = {
    {&ISOMEDIATYPE_hvc1, kFourcc_hvc1}, {&MEDIASUBTYPE_hvc1, kFourcc_hvc1},
    {&ISOMEDIATYPE_hev1, kFourcc_hev1}, {&MEDIASUBTYPE_hev1, kFourcc_hev1},
    {&MEDIASUBTYPE_h265, kFourcc_h265},
};

enum RecordShape { kNoRecord, kBareRecord, kBoxedRecord };

// Tells how the source wraps its record: the ISO subtypes hold a whole box, the FOURCC family the
// record alone. Everything else answers kNoRecord, which BuildBoxMediaType refuses.
RecordShape SourceShape(const GUID& subtype) {
    if (subtype == ISOMEDIATYPE_hvc1 || subtype == ISOMEDIATYPE_HVC1 ||
        subtype == ISOMEDIATYPE_hev1 || subtype == ISOMEDIATYPE_HEV1)
        return kBoxedRecord;
    if (subtype == MEDIASUBTYPE_hvc1 || subtype == MEDIASUBTYPE_HVC1 ||
        subtype == MEDIASUBTYPE_hev1 || subtype == MEDIASUBTYPE_HEV1)
        return kBareRecord;
    return kNoRecord;
}

// The VIDEOINFOHEADER block (already converted) becomes 88 + n bytes with the n bytes
// behind its header, and the type that of the form. data must not lie in the block.
HRESULT SetCodecData(CMediaType* mt, const BYTE* data, int n, H265MediaForm form) {
    const ULONG length = kVideoInfoSize + static_cast<ULONG>(n);
    // The pointers taken from the block earlier must not be used after this call, since the block
    // may move.
    if (!mt->ReallocFormatBuffer(length))
        return E_OUTOFMEMORY;
    if (n > 0)
        std::memcpy(mt->pbFormat + kVideoInfoSize, data, static_cast<size_t>(n));
    VIDEOINFOHEADER* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt->pbFormat);
    // biSize counts the codec data too, and GetFormatExtraData later derives the length from it.
    // For n = 100 the block is 188 bytes and biSize 140.
    vih->bmiHeader.biSize = kBitmapHeaderSize + static_cast<DWORD>(n);
    vih->bmiHeader.biCompression = kFormTargets[form].fourcc;
    mt->subtype = *kFormTargets[form].subtype;
    return S_OK;
}

// The record of a box source, reshaped for the target: a bare record gets a box header,
// a boxed one loses its first 8 bytes (taken as the header without looking at them).
HRESULT ReshapeRecord(RecordShape shape, const BYTE* extra, DWORD n, bool boxedTarget,
                      CBuffer* work) {
    if (shape == kBareRecord && boxedTarget) {
        // Keeps n plus the 8 header bytes within int, the type of the buffer's sizes.
        if (n > static_cast<DWORD>(INT_MAX - kBoxHeaderSize))
            return E_INVALIDARG;
        BYTE header[kBoxHeaderSize];
        // The size counts the header itself: a record of 100 bytes gets a box size of 108.
        config_record::WriteBe32(header, static_cast<uint32_t>(n + kBoxHeaderSize));
        config_record::WriteBe32(header + 4, kTagHvcC);
        HRESULT hr = work->ReserveAdditional(kBoxHeaderSize + static_cast<int>(n));
        if (FAILED(hr))
            return hr;
        work->Append(header, kBoxHeaderSize);
        return work->Append(extra, static_cast<int>(n));
    }
    if (shape == kBoxedRecord && !boxedTarget) {
        if (n < static_cast<DWORD>(kBoxHeaderSize))
            return VFW_E_INVALID_MEDIA_TYPE;
        return work->Assign(extra + kBoxHeaderSize, static_cast<int>(n - kBoxHeaderSize));
    }
    // Source and target have the same shape here, so the bytes are copied unchanged, and only the
    // subtype and FOURCC will differ.
    return work->Assign(extra, static_cast<int>(n));
}

}  // namespace

HRESULT BuildBoxMediaType(CMediaType* mt, H265MediaForm form) {
    CBuffer work;
    return BuildBoxMediaType(mt, form, &work);
}

HRESULT BuildBoxMediaType(CMediaType* mt, H265MediaForm form, CBuffer* work) {
    if (!mt || !work)
        return E_POINTER;
    // Also guards the table lookups below, as form is used as an index.
    if (!IsRecordForm(form))
        return E_INVALIDARG;
    HRESULT hr = ConvertToVideoInfo(mt, FALSE);
    if (FAILED(hr))
        return hr;
    // Comes after the block conversion, so a type that already has the target subtype still gets a
    // VIDEOINFOHEADER block. Its codec data is not examined.
    if (mt->subtype == *kFormTargets[form].subtype)
        return S_OK;
    const BYTE* extra;
    DWORD n;
    hr = GetFormatExtraData(mt, &extra, &n);
    // A record cannot be made from nothing, so empty codec data is an error here. The reason for a
    // failed lookup is folded into the one code.
    if (FAILED(hr) || n == 0 || n > static_cast<DWORD>(INT_MAX))
        return VFW_E_INVALID_MEDIA_TYPE;

    // The caller may pass a buffer that was used before, and its old content must not end up in
    // front of the new record.
    work->Empty();
    if (IsH265Subtype(&mt->subtype)) {
        hr = BuildHvcCRecord(extra, static_cast<int>(n), work, form);
    } else {
        const RecordShape shape = SourceShape(mt->subtype);
        if (shape == kNoRecord)
            return VFW_E_INVALID_MEDIA_TYPE;
        hr = ReshapeRecord(shape, extra, n, IsBoxedForm(form), work);
    }
    if (FAILED(hr))
        return hr;
    return SetCodecData(mt, work->m_pData, work->m_nSize, form);
}

HRESULT ConvertH265MediaType(CMediaType* mt, H265MediaForm form) {
    if (!mt)
        return E_POINTER;
    if (IsRecordForm(form))
        return BuildBoxMediaType(mt, form);
    if (form != kH265FormAnnexB)
        return E_INVALIDARG;
    HRESULT hr = ConvertToVideoInfo(mt, FALSE);
    if (FAILED(hr))
        return hr;
    // An Annex B source keeps its own subtype and codec data; only the block's format has changed.
    if (IsH265Subtype(&mt->subtype))
        return S_OK;
    if (!IsBoxSubtype(&mt->subtype))
        return VFW_E_INVALID_MEDIA_TYPE;
    const BYTE* payload;
    DWORD n;
    // Takes the box header off an ISO source and answers a bare record as it is, so the parser
    // sees the same bytes for both families.
    hr = GetHvcCPayload(mt, &payload, &n);
    if (FAILED(hr) || n == 0)
        return VFW_E_INVALID_MEDIA_TYPE;
    HvcCInfo info;  // NAL length size preset to 4
    if (FAILED(info.ParseHvcC(payload, payload + n)))
        return VFW_E_INVALID_MEDIA_TYPE;
    // The parameter sets are in the record's own buffer, apart from the block.
    return SetCodecData(mt, info.parameterSets.m_pData, info.parameterSets.m_nSize,
                        kH265FormAnnexB);
}

HRESULT HvcCToAnnexB(const BYTE* data, int length, CBuffer* out, BYTE* nalLengthSize) {
    if (!data || !out)
        return E_POINTER;
    if (length < 0)
        return E_INVALIDARG;
    HvcCInfo info;
    if (FAILED(info.ParseHvcC(data, data + length)))
        return VFW_E_INVALID_MEDIA_TYPE;
    // Optional output, written before the copy, so it is set even when Assign fails. When parsing
    // fails, neither output is touched.
    if (nalLengthSize)
        *nalLengthSize = info.nalLengthSize;
    return out->Assign(info.parameterSets.m_pData, info.parameterSets.m_nSize);
}

// Answers the parameter sets of a box type in Annex B form, or null and 0 when the input is no box
// type or a step fails. The bytes lie in converted's format block, so converted must outlive their
// use and stay unchanged; input is not modified.
void BoxTypeParameterSets(const CMediaType& input, CMediaType* converted, const BYTE** data,
                          DWORD* length) {
    *data = nullptr;
    *length = 0;
    if (!IsBoxSubtype(input.Subtype()))
        return;
    HRESULT hr = converted->Set(input);
    if (SUCCEEDED(hr))
        hr = ConvertH265MediaType(converted, kH265FormAnnexB);
    const BYTE* sets = nullptr;
    DWORD setsLength = 0;
    if (SUCCEEDED(hr))
        hr = GetHvcCPayload(converted, &sets, &setsLength);
    if (SUCCEEDED(hr) && sets != nullptr && setsLength <= static_cast<DWORD>(INT_MAX)) {
        *data = sets;
        *length = setsLength;
    }
}

// Rebuilds the ISO GUID from the subtype's FOURCC and compares: equality means the boxed family. A
// subtype that is not hev1 is answered as hvc1, so the caller must pass a record subtype.
H265MediaForm RecordFormOf(const GUID& subtype) {
    const bool boxed = subtype == VtIsoMediaTypeGuid(subtype.Data1);
    if (IsHev1Subtype(&subtype))
        return boxed ? kH265FormIsoHev1 : kH265FormHev1;
    return boxed ? kH265FormIsoHvc1 : kH265FormHvc1;
}
