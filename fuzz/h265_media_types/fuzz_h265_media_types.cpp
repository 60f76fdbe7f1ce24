// A media type from the input: the first byte picks the subtype, the second the format
// type, the rest is the format block, allocated to exactly its length. Every conversion
// runs on a copy of it, and the codec-data access on the type itself; the rest is also
// built into a record as Annex B parameter sets. Results must stay inside their blocks
// and describe themselves consistently.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "baseclasses/media_type.h"
#include "buffers/buffer.h"
#include "dshowutil/media/subtype_family.h"
#include "multimedia/dshowflt/h265/transcoder/h265_codec_data.h"
#include "multimedia/dshowflt/h265/transcoder/h265_media_types.h"
#include "multimedia/dshowflt/h265/transcoder/h265_subtypes.h"
#include "multimedia/dshowflt/h265/transcoder/hvcc_record_builder.h"
#include "platform/dshow_guids.h"

namespace {

const GUID kIsoAvc1 = VtIsoMediaTypeGuid(kFourcc_avc1);

const GUID* const kSubtypes[] = {
    &MEDIASUBTYPE_h265, &MEDIASUBTYPE_H265, &MEDIASUBTYPE_hvc1, &MEDIASUBTYPE_HVC1,
    &MEDIASUBTYPE_hev1, &MEDIASUBTYPE_HEV1, &ISOMEDIATYPE_hvc1, &ISOMEDIATYPE_HVC1,
    &ISOMEDIATYPE_hev1, &ISOMEDIATYPE_HEV1, &MEDIASUBTYPE_V264, &kIsoAvc1,
    &MEDIASUBTYPE_YUY2,
};

const GUID* const kFormatTypes[] = {
    &FORMAT_VideoInfo, &FORMAT_VideoInfo2, &FORMAT_MPEG2Video, &FORMAT_MPEGVideo, &GUID_NULL,
};

constexpr ULONG kVideoInfoBytes = 88;
constexpr ULONG kBiSizeOffset = 48;
constexpr ULONG kBiCompressionOffset = 64;
constexpr DWORD kBitmapHeaderBytes = 40;

DWORD Le32(const BYTE* p) {
    DWORD v;
    std::memcpy(&v, p, 4);
    return v;
}

// Says which invariant broke, so that a finding reads without a debugger.
#define Check(condition)                                                                      \
    do {                                                                                      \
        if (!(condition)) {                                                                   \
            std::fprintf(stderr, "fuzz_h265_media_types: broken: %s (line %d)\n", #condition, \
                         __LINE__);                                                           \
            std::abort();                                                                     \
        }                                                                                     \
    } while (0)

// A converted type: a VIDEOINFOHEADER of 88 + n bytes, biSize 40 + n. A box that the
// conversion wrote (around a record built or a bare one) spans the codec data; a boxed
// source is copied as it came.
void CheckConverted(const CMediaType& mt, int form, const GUID& source) {
    Check(mt.formattype == FORMAT_VideoInfo);
    Check(mt.cbFormat >= kVideoInfoBytes && mt.pbFormat != nullptr);
    Check(Le32(mt.pbFormat + kBiSizeOffset) == mt.cbFormat - kVideoInfoBytes + kBitmapHeaderBytes);
    const DWORD fourcc = Le32(mt.pbFormat + kBiCompressionOffset);
    Check(fourcc == mt.subtype.Data1);
    const BYTE* data;
    DWORD length;
    Check(SUCCEEDED(GetFormatExtraData(&mt, &data, &length)));
    if (form == kH265FormAnnexB) {
        // Every parameter set behind 00 00 00 01.
        Check(length == 0 || (length >= 4 && std::memcmp(data, "\0\0\0\1", 4) == 0));
    } else if (IsBoxedForm(static_cast<H265MediaForm>(form)) &&
               GetSubtypeFamily(source) != kSubtypeFamilyIsoMediaType) {
        Check(length >= 8 && std::memcmp(data + 4, "hvcC", 4) == 0);
        Check(((DWORD)data[0] << 24 | (DWORD)data[1] << 16 | (DWORD)data[2] << 8 | data[3]) ==
              length);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size < 2)
        return 0;
    const GUID& subtype = *kSubtypes[bytes[0] % (sizeof kSubtypes / sizeof kSubtypes[0])];
    const GUID& formattype =
        *kFormatTypes[bytes[1] % (sizeof kFormatTypes / sizeof kFormatTypes[0])];
    const BYTE* block = bytes + 2;
    const ULONG blockSize = static_cast<ULONG>(size - 2);

    CMediaType mt;
    mt.SetType(&MEDIATYPE_Video);
    mt.SetSubtype(&subtype);
    mt.SetFormatType(&formattype);
    if (blockSize > 0 && !mt.SetFormat(block, blockSize))
        return 0;

    const BYTE* data;
    DWORD length;
    for (HRESULT (*access)(const AM_MEDIA_TYPE*, const BYTE**, DWORD*) :
         {GetFormatExtraData, GetHvcCPayload}) {
        if (SUCCEEDED(access(&mt, &data, &length))) {
            Check(length == 0 ||
                  (data >= mt.pbFormat && data + length <= mt.pbFormat + mt.cbFormat));
        } else {
            Check(data == nullptr && length == 0);
        }
    }

    for (int form = -1; form <= kH265FormAnnexB + 1; ++form) {
        CMediaType converted(mt);
        const HRESULT hr = ConvertH265MediaType(&converted, static_cast<H265MediaForm>(form));
        if (FAILED(hr)) {
            Check(converted.subtype == subtype);
        } else if (!(converted.subtype == subtype)) {
            Check(form >= kH265FormIsoHvc1 && form <= kH265FormAnnexB);
            CheckConverted(converted, form, subtype);
        }
    }

    // The same bytes as Annex B parameter sets: a record that is built must read back.
    if (blockSize > 0 && blockSize <= INT32_MAX) {
        for (int form = kH265FormIsoHvc1; form <= kH265FormHev1; ++form) {
            CBuffer record;
            if (FAILED(BuildHvcCRecord(block, static_cast<int>(blockSize), &record,
                                       static_cast<H265MediaForm>(form)))) {
                Check(record.m_nSize == 0);
                continue;
            }
            CBuffer sets;
            BYTE nalLengthSize = 0;
            Check(SUCCEEDED(HvcCToAnnexB(record.m_pData, record.m_nSize, &sets, &nalLengthSize)));
            Check(nalLengthSize == 4);
            Check(sets.m_nSize > 0);
        }
    }
    return 0;
}
