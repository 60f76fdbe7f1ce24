// GetFormatExtraData and GetHvcCPayload on exactly sized format blocks: where the codec
// data lies in each layout, and every length that would reach past the block.
#include <gtest/gtest.h>

#include <cstring>

#include "multimedia/dshowflt/h265/transcoder/h265_codec_data.h"
#include "multimedia/dshowflt/h265/transcoder/h265_subtypes.h"
#include "filter_test_support.h"

namespace {

using namespace transcoder_test;

// Works on its own copy, so shared blocks such as kVih5 stay as they are. The offset must leave
// four bytes in the block.
Bytes Patch32(Bytes b, size_t at, uint32_t v) {
    std::memcpy(b.data() + at, &v, 4);
    return b;
}
// Changes the block's size but not its length fields, so the two can be made to disagree. Added
// bytes are 0xEE, unlike the zeros of unused header fields.
Bytes Resized(Bytes b, size_t n) {
    b.resize(n, 0xEE);
    return b;
}

const GUID kAvc1Iso = VtIsoMediaTypeGuid(kFourcc_avc1);
const GUID kMp4vIso = VtIsoMediaTypeGuid(VtFourcc('m', 'p', '4', 'v'));

// Objects in one file are initialized from top to bottom, so kFive must stay above the blocks made
// from it, and those above the tables that copy them.
const Bytes kFive = {1, 2, 3, 4, 5};
const Bytes kVih5 = MakeFormatBlock(Layout::kVideoInfo, kFive, kFourcc_h265);
const Bytes kVih2_5 = MakeFormatBlock(Layout::kVideoInfo2, kFive, kFourcc_h265);
const Bytes kMpeg2_5 = MakeFormatBlock(Layout::kMpeg2Video, kFive, kFourcc_h265);
// 132 + 4 = 136 bytes, which is also sizeof(MPEG2VIDEOINFO), as that structure ends in a
// one-element sequence header array.
const Bytes kMpeg2_4 = MakeFormatBlock(Layout::kMpeg2Video, {1, 2, 3, 4}, kFourcc_h265);

// The GUIDs are held by pointer and must therefore be objects that live as long as the table.
struct ExtraCase {
    const char* name;
    const GUID* subtype;
    const GUID* formattype;
    Bytes block;
    HRESULT hr;
    long offset;  // of the data in the block; -1: null
    DWORD length;
};

// Limits are tested from both sides: kVih5 has 93 bytes, so biSize 45 ends exactly at its end and
// 46 goes one past. For V264 a usable count is stripped: {7, 0, ...} yields 7 - 2 = 5 bytes from
// 88 + 2 = 90, and the three bytes behind them are left out. A count of 1, a count above the
// length, or data of just the two count bytes is no reason to refuse: all the codec data comes
// back from byte 88.
const ExtraCase kExtraCases[] = {
    {"VIDEOINFOHEADER: biSize - 40 bytes from byte 88", &MEDIASUBTYPE_h265, &FORMAT_VideoInfo,
     kVih5, S_OK, 88, 5},
    {"VIDEOINFOHEADER longer than its codec data", &MEDIASUBTYPE_h265, &FORMAT_VideoInfo,
     Resized(kVih5, 100), S_OK, 88, 5},
    {"VIDEOINFOHEADER of 88 bytes, biSize 40", &MEDIASUBTYPE_h265, &FORMAT_VideoInfo,
     MakeFormatBlock(Layout::kVideoInfo, {}, kFourcc_h265), S_OK, 88, 0},
    {"VIDEOINFOHEADER of 87 bytes", &MEDIASUBTYPE_h265, &FORMAT_VideoInfo,
     Resized(MakeFormatBlock(Layout::kVideoInfo, {}, kFourcc_h265), 87), VFW_E_TYPE_NOT_ACCEPTED,
     -1, 0},
    {"VIDEOINFOHEADER without a block",
     &MEDIASUBTYPE_h265,
     &FORMAT_VideoInfo,
     {},
     VFW_E_TYPE_NOT_ACCEPTED,
     -1,
     0},
    {"biSize 39", &MEDIASUBTYPE_h265, &FORMAT_VideoInfo, Patch32(kVih5, 48, 39),
     VFW_E_TYPE_NOT_ACCEPTED, -1, 0},
    {"biSize one byte past the block", &MEDIASUBTYPE_h265, &FORMAT_VideoInfo,
     Patch32(kVih5, 48, 46), VFW_E_TYPE_NOT_ACCEPTED, -1, 0},
    {"biSize 0xFFFFFFFF", &MEDIASUBTYPE_h265, &FORMAT_VideoInfo, Patch32(kVih5, 48, 0xFFFFFFFF),
     VFW_E_TYPE_NOT_ACCEPTED, -1, 0},
    {"VIDEOINFOHEADER2: biSize - 40 bytes from byte 112", &MEDIASUBTYPE_h265, &FORMAT_VideoInfo2,
     kVih2_5, S_OK, 112, 5},
    {"VIDEOINFOHEADER2 of 111 bytes", &MEDIASUBTYPE_h265, &FORMAT_VideoInfo2,
     Resized(MakeFormatBlock(Layout::kVideoInfo2, {}, kFourcc_h265), 111), VFW_E_TYPE_NOT_ACCEPTED,
     -1, 0},
    {"VIDEOINFOHEADER2 biSize past the block", &MEDIASUBTYPE_h265, &FORMAT_VideoInfo2,
     Patch32(kVih2_5, 72, 46), VFW_E_TYPE_NOT_ACCEPTED, -1, 0},
    {"VIDEOINFOHEADER2 biSize 39", &MEDIASUBTYPE_h265, &FORMAT_VideoInfo2, Patch32(kVih2_5, 72, 39),
     VFW_E_TYPE_NOT_ACCEPTED, -1, 0},
    {"MPEG2VIDEOINFO: cbSequenceHeader bytes from byte 132", &MEDIASUBTYPE_h265, &FORMAT_MPEG2Video,
     kMpeg2_5, S_OK, 132, 5},
    {"MPEG2VIDEOINFO of 136 bytes with a 4-byte sequence header", &MEDIASUBTYPE_h265,
     &FORMAT_MPEG2Video, kMpeg2_4, S_OK, 132, 4},
    {"MPEG2VIDEOINFO of 135 bytes", &MEDIASUBTYPE_h265, &FORMAT_MPEG2Video, Resized(kMpeg2_4, 135),
     VFW_E_TYPE_NOT_ACCEPTED, -1, 0},
    {"cbSequenceHeader one byte past the block", &MEDIASUBTYPE_h265, &FORMAT_MPEG2Video,
     Patch32(kMpeg2_4, 116, 5), VFW_E_TYPE_NOT_ACCEPTED, -1, 0},
    {"cbSequenceHeader 0xFFFFFFFF", &MEDIASUBTYPE_h265, &FORMAT_MPEG2Video,
     Patch32(kMpeg2_4, 116, 0xFFFFFFFF), VFW_E_TYPE_NOT_ACCEPTED, -1, 0},
    {"MPEG2VIDEOINFO ignores biSize", &MEDIASUBTYPE_h265, &FORMAT_MPEG2Video,
     Patch32(kMpeg2_5, 72, 0xFFFFFFFF), S_OK, 132, 5},
    {"another format type", &MEDIASUBTYPE_h265, &FORMAT_WaveFormatEx, kVih5,
     VFW_E_INVALID_MEDIA_TYPE, -1, 0},
    // V264: a 16-bit little-endian count that includes itself.
    {"V264 count 7 of 10 bytes", &MEDIASUBTYPE_V264, &FORMAT_VideoInfo,
     MakeFormatBlock(Layout::kVideoInfo, {7, 0, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'},
                     kFourcc_V264),
     S_OK, 90, 5},
    {"V264 count equal to the length", &MEDIASUBTYPE_V264, &FORMAT_VideoInfo,
     MakeFormatBlock(Layout::kVideoInfo, {4, 0, 'a', 'b'}, kFourcc_V264), S_OK, 90, 2},
    {"V264 count above the length", &MEDIASUBTYPE_V264, &FORMAT_VideoInfo,
     MakeFormatBlock(Layout::kVideoInfo, {5, 0, 'a', 'b'}, kFourcc_V264), S_OK, 88, 4},
    {"V264 count 1", &MEDIASUBTYPE_V264, &FORMAT_VideoInfo,
     MakeFormatBlock(Layout::kVideoInfo, {1, 0, 'a', 'b'}, kFourcc_V264), S_OK, 88, 4},
    {"V264 of 2 bytes", &MEDIASUBTYPE_V264, &FORMAT_VideoInfo,
     MakeFormatBlock(Layout::kVideoInfo, {2, 0}, kFourcc_V264), S_OK, 88, 2},
    {"the count is V264's alone", &MEDIASUBTYPE_h265, &FORMAT_VideoInfo,
     MakeFormatBlock(Layout::kVideoInfo, {4, 0, 'a', 'b'}, kFourcc_h265), S_OK, 88, 4},
};

TEST(GetFormatExtraData, Cases) {
    for (const ExtraCase& c : kExtraCases) {
        SCOPED_TRACE(c.name);
        CMediaType mt;
        SetMediaType(&mt, *c.subtype, *c.formattype, c.block);
        // Neither this pointer nor 99 is an expected result, so a refusal that left the outputs
        // untouched would fail the checks for null and 0.
        const BYTE* data = reinterpret_cast<const BYTE*>(1);
        DWORD length = 99;
        EXPECT_EQ(c.hr, GetFormatExtraData(&mt, &data, &length));
        if (c.offset < 0) {
            EXPECT_EQ(nullptr, data);
        } else {
            // Compares addresses, not contents: the result must point into the media type's own
            // block, so it is valid only as long as that block.
            EXPECT_EQ(mt.pbFormat + c.offset, data);
        }
        EXPECT_EQ(c.length, length);
    }
}

TEST(GetFormatExtraData, NullArguments) {
    CMediaType mt;
    SetMediaType(&mt, MEDIASUBTYPE_h265, FORMAT_VideoInfo, kVih5);
    const BYTE* data;
    DWORD length;
    // Even without a media type, the data pointer has to be set to null, as the next check shows.
    EXPECT_EQ(E_POINTER, GetFormatExtraData(nullptr, &data, &length));
    EXPECT_EQ(nullptr, data);
    EXPECT_EQ(E_POINTER, GetFormatExtraData(&mt, nullptr, &length));
    EXPECT_EQ(E_POINTER, GetFormatExtraData(&mt, &data, nullptr));
    EXPECT_EQ(E_POINTER, GetHvcCPayload(nullptr, &data, &length));
}

// Codec data of an ISOMEDIATYPE type: four other bytes, then an hvcC box of a 23-byte
// record (the record's content does not matter here).
Bytes FourBytesThenBox(uint32_t boxSize, size_t payload = 23) {
    // With the default payload the data is 4 + 8 + 23 = 35 bytes: size field at 4, tag at 8,
    // payload at 12. The true box size is 31. boxSize is written as given, so a case can claim any
    // other.
    return Cat(
        {{0xA1, 0xA2, 0xA3, 0xA4}, Be32(boxSize), {'h', 'v', 'c', 'C'}, Bytes(payload, 0x5A)});
}

struct PayloadCase {
    const char* name;
    const GUID* subtype;
    Bytes codec;
    HRESULT hr;
    long offset;  // of the payload from the codec data's start; -1: null
    DWORD length;
};

// The box starts at byte 4, so size 20 ends it at 24 and leaves 12 payload bytes, while 32 ends at
// 36, one past the data. Size 8 is the least that covers the box's own header. A complete tag with
// an unusable size is an error, also when fewer than four bytes precede it; without a complete tag
// the data comes back whole. Subtypes outside the ISOMEDIATYPE hvc1 and hev1 family show that the
// hvcC search is not applied to them: there even size 7 does no harm.
const PayloadCase kPayloadCases[] = {
    {"box behind four other bytes: its payload", &ISOMEDIATYPE_hev1, FourBytesThenBox(31), S_OK, 12,
     23},
    {"box that ends before the data", &ISOMEDIATYPE_hev1, FourBytesThenBox(20), S_OK, 12, 12},
    {"box size 0", &ISOMEDIATYPE_hev1, FourBytesThenBox(0), VFW_E_INVALID_MEDIA_TYPE, -1, 0},
    {"box size 7", &ISOMEDIATYPE_hev1, FourBytesThenBox(7), VFW_E_INVALID_MEDIA_TYPE, -1, 0},
    {"box size 8: empty payload", &ISOMEDIATYPE_hev1, FourBytesThenBox(8), S_OK, 12, 0},
    {"box size 9", &ISOMEDIATYPE_hev1, FourBytesThenBox(9), S_OK, 12, 1},
    {"box one byte past the data", &ISOMEDIATYPE_hev1, FourBytesThenBox(32),
     VFW_E_INVALID_MEDIA_TYPE, -1, 0},
    {"box size 0xFFFFFFFF", &ISOMEDIATYPE_hev1, FourBytesThenBox(0xFFFFFFFF),
     VFW_E_INVALID_MEDIA_TYPE, -1, 0},
    {"tag with three bytes before it", &ISOMEDIATYPE_hvc1,
     Cat({{0, 0, 31}, {'h', 'v', 'c', 'C'}, Bytes(23, 0)}), VFW_E_INVALID_MEDIA_TYPE, -1, 0},
    {"no tag: the data unchanged", &ISOMEDIATYPE_hvc1, Bytes(23, 0x11), S_OK, 0, 23},
    {"tag cut by the end: the data unchanged", &ISOMEDIATYPE_HVC1,
     Cat({Bytes(23, 0x11), {'h', 'v', 'c'}}), S_OK, 0, 26},
    {"FOURCC family: no box search", &MEDIASUBTYPE_hev1, FourBytesThenBox(7), S_OK, 0, 35},
    {"Annex B subtype: no box search", &MEDIASUBTYPE_h265, FourBytesThenBox(7), S_OK, 0, 35},
    {"ISOMEDIATYPE avc1 takes its avcC box", &kAvc1Iso,
     Cat({Be32(12), {'a', 'v', 'c', 'C'}, {1, 2, 3, 4}}), S_OK, 8, 4},
    {"ISOMEDIATYPE avc1 does not look for hvcC", &kAvc1Iso, FourBytesThenBox(7), S_OK, 0, 35},
    {"other ISOMEDIATYPE FOURCC: unchanged", &kMp4vIso, FourBytesThenBox(7), S_OK, 0, 35},
    {"empty codec data", &ISOMEDIATYPE_hev1, {}, S_OK, 0, 0},
};

TEST(GetHvcCPayload, Cases) {
    for (const PayloadCase& c : kPayloadCases) {
        SCOPED_TRACE(c.name);
        CMediaType mt;
        // Every case uses this one layout, and biCompression takes the subtype's first GUID field,
        // where FOURCC subtypes keep their code.
        SetMediaType(&mt, *c.subtype, FORMAT_VideoInfo,
                     MakeFormatBlock(Layout::kVideoInfo, c.codec, c.subtype->Data1));
        const BYTE* data;
        DWORD length;
        EXPECT_EQ(c.hr, GetHvcCPayload(&mt, &data, &length));
        if (c.offset < 0) {
            EXPECT_EQ(nullptr, data);
        } else {
            // 88 is where the codec data starts behind a VIDEOINFOHEADER; the offsets in the table
            // count from there.
            EXPECT_EQ(mt.pbFormat + 88 + c.offset, data);
        }
        EXPECT_EQ(c.length, length);
    }
}

TEST(GetHvcCPayload, RefusalsOfTheBlockPassThrough) {
    CMediaType mt;
    // The codec data has 35 bytes, so the right biSize is 75 and the patched 76 reaches one byte
    // past the block. The box itself is well formed, so the refusal can only come from the block's
    // length. Its code also differs from the VFW_E_INVALID_MEDIA_TYPE of a bad box, which shows
    // that it is passed on unchanged.
    SetMediaType(&mt, ISOMEDIATYPE_hev1, FORMAT_VideoInfo,
                 Patch32(MakeFormatBlock(Layout::kVideoInfo, FourBytesThenBox(31), kFourcc_hev1),
                         48, 40 + 36));
    const BYTE* data;
    DWORD length;
    EXPECT_EQ(VFW_E_TYPE_NOT_ACCEPTED, GetHvcCPayload(&mt, &data, &length));
    // The outputs have to be cleared on this path too, though both variables start without a
    // value.
    EXPECT_EQ(nullptr, data);
    EXPECT_EQ(0u, length);
}

}  // namespace
