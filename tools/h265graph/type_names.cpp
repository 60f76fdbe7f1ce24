/*
 * Turns media type GUIDs into readable names and sums up a whole AM_MEDIA_TYPE in one line of
 * text. Two tables pair GUID addresses with their spellings, and one template searches either of
 * them front to back. A GUID missing from its table comes back in braced hex, so unknown types
 * still print. DescribeType joins both names and adds the length reported by GetFormatExtraData.
 */
#include "h265graph/type_names.h"

#include <cstdio>

#include "multimedia/dshowflt/h265/transcoder/h265_codec_data.h"
#include "multimedia/dshowflt/h265/transcoder/h265_subtypes.h"
#include "platform/dshow_guids.h"

namespace {

struct Name {
    const GUID* guid;
    const char* name;
};

const Name kSubtypes[] = {
    {&MEDIASUBTYPE_h265, "MEDIASUBTYPE_h265"}, {&MEDIASUBTYPE_H265, "MEDIASUBTYPE_H265"},
    {&MEDIASUBTYPE_hvc1, "MEDIASUBTYPE_hvc1"}, {&MEDIASUBTYPE_HVC1, "MEDIASUBTYPE_HVC1"},
    {&MEDIASUBTYPE_hev1, "MEDIASUBTYPE_hev1"}, {&MEDIASUBTYPE_HEV1, "MEDIASUBTYPE_HEV1"},
    {&ISOMEDIATYPE_hvc1, "ISOMEDIATYPE_hvc1"}, {&ISOMEDIATYPE_HVC1, "ISOMEDIATYPE_HVC1"},
    {&ISOMEDIATYPE_hev1, "ISOMEDIATYPE_hev1"}, {&ISOMEDIATYPE_HEV1, "ISOMEDIATYPE_HEV1"},
};

const Name kFormatTypes[] = {
    {&FORMAT_VideoInfo, "FORMAT_VideoInfo"},
    {&FORMAT_VideoInfo2, "FORMAT_VideoInfo2"},
    {&FORMAT_MPEG2Video, "FORMAT_MPEG2Video"},
};

std::string GuidText(const GUID& g) {
    // The braced form takes 38 characters, 39 with the terminator.
    char text[40];
    std::snprintf(text, sizeof(text), "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned long>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1],
                  g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

// N is deduced from the table, so a new row needs no count changed elsewhere.
template <size_t N>
std::string Lookup(const Name (&names)[N], const GUID& guid) {
    for (const Name& n : names) {
        if (*n.guid == guid)
            return n.name;
    }
    return GuidText(guid);
}

}  // namespace

std::string SubtypeName(const GUID& subtype) {
    return Lookup(kSubtypes, subtype);
}

std::string FormatTypeName(const GUID& formattype) {
    return Lookup(kFormatTypes, formattype);
}

std::string DescribeType(const AM_MEDIA_TYPE& mt) {
    std::string text = SubtypeName(mt.subtype) + " " + FormatTypeName(mt.formattype);
    const BYTE* data = nullptr;
    DWORD length = 0;
    // A failure here still returns both names.
    if (FAILED(GetFormatExtraData(&mt, &data, &length)))
        return text + " codec data unreadable";
    return text + " codec data " + std::to_string(length) + " bytes";
}
