/*
 * Turns GUIDs into diagnostic text. Format types, major types and time formats go through one
 * linear table search that falls back to GuidToText, while compressions are worked out from the
 * FOURCC in Data1. Formatted compression text lives in a small ring of buffers per thread, so
 * callers do not free it but must use or copy it before the ring comes round again.
 */
#include "dshowutil/media/type_names.h"

#include <cstdio>
#include <cstring>

#include "dshowutil/media/guid_text.h"
#include "platform/dshow_guids.h"

// This constant and the next stand above the tables because rows copy their values, and dynamic
// initialisation within a source file runs in order of definition.
const GUID MEDIATYPE_VMRT = VtFourccGuid(VtFourcc('V', 'M', 'R', 'T'));
const GUID TIME_FORMAT_ABSOLUTE = {
    0x7B785575, 0x8C82, 0x11CF, {0xBC, 0x0C, 0x00, 0xAA, 0x00, 0xAC, 0x74, 0xF6}};

namespace {

// Lookup hands out the name pointer itself, so a name must be a string that lives as long as the
// program, as the literals here do.
struct GuidName {
    GUID guid;
    const char* name;
};

constexpr GUID Guid(DWORD d1, WORD d2, WORD d3, BYTE b0, BYTE b1, BYTE b2, BYTE b3, BYTE b4,
                    BYTE b5, BYTE b6, BYTE b7) {
    return GUID{d1, d2, d3, {b0, b1, b2, b3, b4, b5, b6, b7}};
}

// The published values, so that both builds share one table.
const GuidName kFormatTypes[] = {
    {Guid(0x05589F80, 0xC356, 0x11CE, 0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A),
     "FORMAT_VideoInfo"},
    {Guid(0xF72A76A0, 0xEB0A, 0x11D0, 0xAC, 0xE4, 0x00, 0x00, 0xC0, 0xCC, 0x16, 0xBA),
     "FORMAT_VideoInfo2"},
    {Guid(0x05589F81, 0xC356, 0x11CE, 0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A),
     "FORMAT_WaveFormatEx"},
    {Guid(0xE06D80E3, 0xDB46, 0x11CF, 0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA),
     "FORMAT_MPEG2Video"},
    {Guid(0xE06D80E5, 0xDB46, 0x11CF, 0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA),
     "FORMAT_MPEG2Audio"},
    {Guid(0xE06D80E6, 0xDB46, 0x11CF, 0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA),
     "FORMAT_DVD_LPCMAudio"},
    {Guid(0xE06D80E4, 0xDB46, 0x11CF, 0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA),
     "FORMAT_DolbyAC3"},
    {Guid(0x05589F84, 0xC356, 0x11CE, 0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A),
     "FORMAT_DvInfo"},
    {Guid(0x0F6417D6, 0xC318, 0x11D0, 0xA4, 0x3F, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96),
     "FORMAT_None"},
    {Guid(0x05589F82, 0xC356, 0x11CE, 0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A),
     "FORMAT_MPEGVideo"},
    {FORMAT_VGRYVideoInfo, "FORMAT_VGRYVideoInfo"},
    {Guid(0x05589F83, 0xC356, 0x11CE, 0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A),
     "FORMAT_MPEGStreams"},
};

const GuidName kMajorTypes[] = {
    {VtFourccGuid(VtFourcc('v', 'i', 'd', 's')), "MEDIATYPE_Video"},
    {VtFourccGuid(VtFourcc('a', 'u', 'd', 's')), "MEDIATYPE_Audio"},
    {VtFourccGuid(VtFourcc('t', 'x', 't', 's')), "MEDIATYPE_Text"},
    {VtFourccGuid(VtFourcc('m', 'i', 'd', 's')), "MEDIATYPE_Midi"},
    {Guid(0xE436EB83, 0x524F, 0x11CE, 0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70),
     "MEDIATYPE_Stream"},
    {VtFourccGuid(VtFourcc('i', 'a', 'v', 's')), "MEDIATYPE_Interleaved"},
    {VtFourccGuid(VtFourcc('f', 'i', 'l', 'e')), "MEDIATYPE_File"},
    {VtFourccGuid(VtFourcc('d', 'm', 'c', 's')), "MEDIATYPE_ScriptCommand"},
    {Guid(0x670AEA80, 0x3A82, 0x11D0, 0xB7, 0x9B, 0x00, 0xAA, 0x00, 0x37, 0x67, 0xA7),
     "MEDIATYPE_AUXLine21Data"},
    {Guid(0xFB77E152, 0x53B2, 0x499C, 0xB4, 0x6B, 0x50, 0x9F, 0xC3, 0x3E, 0xDF, 0xD7),
     "MEDIATYPE_DTVCCData"},
    {Guid(0xB88B8A89, 0xB049, 0x4C80, 0xAD, 0xCF, 0x58, 0x98, 0x98, 0x5E, 0x22, 0xC1),
     "MEDIATYPE_MSTVCaption"},
    {Guid(0xF72A76E1, 0xEB0A, 0x11D0, 0xAC, 0xE4, 0x00, 0x00, 0xC0, 0xCC, 0x16, 0xBA),
     "MEDIATYPE_VBI"},
    {Guid(0x0482DEE3, 0x7817, 0x11CF, 0x8A, 0x03, 0x00, 0xAA, 0x00, 0x6E, 0xCB, 0x65),
     "MEDIATYPE_Timecode"},
    {MEDIATYPE_VMRT, "MEDIATYPE_VMRT"},
    {VtFourccGuid(VtFourcc('u', 'r', 'l', 's')), "MEDIATYPE_URL_STREAM"},
};

// TIME_FORMAT_FRAME to TIME_FORMAT_MEDIA_TIME share 7B78557x-8C82-11CF-BC0C-00AA00AC74F6.
constexpr GUID TimeFormat(DWORD d1) {
    return Guid(d1, 0x8C82, 0x11CF, 0xBC, 0x0C, 0x00, 0xAA, 0x00, 0xAC, 0x74, 0xF6);
}

const GuidName kTimeFormats[] = {
    {TimeFormat(0x7B785574), "Time"},        {TimeFormat(0x7B785570), "Frame"},
    {TimeFormat(0x7B785571), "Byte"},        {TimeFormat(0x7B785572), "Sample"},
    {TimeFormat(0x7B785573), "Field"},       {GUID{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}}, "None"},
    {TIME_FORMAT_ABSOLUTE, "Absolute time"},
};

// The array size is deduced from the table, so a new row needs no count elsewhere. If a GUID stood
// in two rows, the first would win.
template <size_t N>
const char* Lookup(const GuidName (&table)[N], const GUID* guid) {
    if (guid == nullptr) {
        return "(NULL)";
    }
    for (const GuidName& row : table) {
        if (row.guid == *guid) {
            return row.name;
        }
    }
    return GuidToText(guid);
}

// The position is the biCompression code, so the order must stay: code 3 gives "BITFIELDS".
const char* const kBitmapCompressionNames[] = {"RGB", "RLE8", "RLE4", "BITFIELDS", "JPEG", "PNG"};
// The longest text, such as "0x32595559 (YUY2)", takes 17 characters and a terminator, which
// leaves room to spare.
constexpr int kCompressionTextSize = 30;
constexpr int kCompressionTextBuffers = 4;

}  // namespace

const char* GetFormatTypeName(const GUID* formattype) {
    return Lookup(kFormatTypes, formattype);
}

const char* GetMajorTypeName(const GUID* majortype) {
    return Lookup(kMajorTypes, majortype);
}

const char* GetTimeFormatName(const GUID* timeFormat) {
    return Lookup(kTimeFormats, timeFormat);
}

// Each thread has its own buffers and index, so no lock is needed. A formatted text survives three
// further calls on its thread; the fourth may overwrite it. One log statement can therefore hold
// up to four results.
const char* GetCompressionName(const GUID* subtype) {
    if (subtype == nullptr) {
        return "(NULL)";
    }
    static thread_local char buffers[kCompressionTextBuffers][kCompressionTextSize];
    static thread_local int next = 0;
    char* text = buffers[next];
    // The slot is used up before the kind of GUID is known, so calls that end in a constant name
    // or in GuidToText advance the ring as well.
    next = (next + 1) % kCompressionTextBuffers;
    // Rebuilding the family GUID from Data1 and comparing it whole tests the other twelve bytes in
    // one step.
    const GUID family = VtFourccGuid(subtype->Data1);
    if (*subtype != family) {
        return GuidToText(subtype);
    }
    // Small codes must be caught before the FOURCC path: their first or second byte is zero, so
    // they would give no readable characters.
    if (subtype->Data1 < sizeof(kBitmapCompressionNames) / sizeof(kBitmapCompressionNames[0])) {
        return kBitmapCompressionNames[subtype->Data1];
    }
    // The FOURCC's characters, ending early at a zero byte.
    char fourcc[5] = {};
    // The lowest byte is the first character: 0x32595559 yields 59, 55, 59, 32, which is YUY2. The
    // zero-filled fifth element ends the string when all four are set.
    for (int i = 0; i < 4; ++i) {
        char c = (char)((subtype->Data1 >> (8 * i)) & 0xFF);
        if (c == 0) {
            break;
        }
        fourcc[i] = c;
    }
    // A shorter code is padded on the left to four places, so 0x00003859 reads "0x00003859 (
    // Y8)".
    std::snprintf(text, kCompressionTextSize, "0x%08X (%4s)", (unsigned)subtype->Data1, fourcc);
    return text;
}
