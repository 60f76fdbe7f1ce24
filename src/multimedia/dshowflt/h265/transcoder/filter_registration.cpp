#include "multimedia/dshowflt/h265/transcoder/filter_registration.h"

#include <uuids.h>

#include "multimedia/dshowflt/h265/transcoder/h265_subtypes.h"
#include "multimedia/dshowflt/h265/transcoder/transcoder_clsids.h"

namespace {

// Both Annex B subtypes and six of the eight length-prefixed ones (the pin accepts all
// eight): ISOMEDIATYPE hvc1 and hev1, and the four of the FOURCC family.
const AMOVIESETUP_MEDIATYPE kInputTypes[] = {
    {&MEDIATYPE_Video, &MEDIASUBTYPE_h265}, {&MEDIATYPE_Video, &MEDIASUBTYPE_H265},
    {&MEDIATYPE_Video, &ISOMEDIATYPE_hvc1}, {&MEDIATYPE_Video, &MEDIASUBTYPE_hvc1},
    {&MEDIATYPE_Video, &MEDIASUBTYPE_HVC1}, {&MEDIATYPE_Video, &ISOMEDIATYPE_hev1},
    {&MEDIATYPE_Video, &MEDIASUBTYPE_hev1}, {&MEDIATYPE_Video, &MEDIASUBTYPE_HEV1},
};

// The same subtypes that kFormTargets in h265_media_types.cpp can produce, so a form added there
// belongs here too.
const AMOVIESETUP_MEDIATYPE kOutputTypes[] = {
    {&MEDIATYPE_Video, &ISOMEDIATYPE_hev1}, {&MEDIATYPE_Video, &MEDIASUBTYPE_hev1},
    {&MEDIATYPE_Video, &ISOMEDIATYPE_hvc1}, {&MEDIATYPE_Video, &MEDIASUBTYPE_hvc1},
    {&MEDIATYPE_Video, &MEDIASUBTYPE_h265},
};

// REGFILTERPINS names its strings without const; the mapper only reads them.
const AMOVIESETUP_PIN kPins[] = {
    {const_cast<LPWSTR>(L"Input"), FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr,
     static_cast<UINT>(sizeof(kInputTypes) / sizeof(kInputTypes[0])), kInputTypes},
    {const_cast<LPWSTR>(L"Output"), FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr,
     static_cast<UINT>(sizeof(kOutputTypes) / sizeof(kOutputTypes[0])), kOutputTypes},
};

}  // namespace

// A namespace-scope const has internal linkage by default; the extern declaration in the included
// header is what lets the class table link to this record.
const AMOVIESETUP_FILTER sudH265Transcoder = {
    &CLSID_H265Transcoder, L"Vorn H265 Transcoder", MERIT_DO_NOT_USE,
    static_cast<UINT>(sizeof(kPins) / sizeof(kPins[0])), kPins};
