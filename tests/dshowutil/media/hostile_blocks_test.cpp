// Format blocks that lie about themselves. Each block is allocated to exactly its
// length, so under AddressSanitizer any read or write past it fails the test; each
// case also states the results that the operations must give.
#include <gtest/gtest.h>

#include <climits>

#include "dshowutil/media/copy_as_video_info.h"
#include "dshowutil/media/media_type_match.h"
#include "dshowutil/picture/palette.h"
#include "dshowutil/picture/picture_aspect.h"
#include "dshowutil/picture/square_pixel.h"
#include "dshowutil/media/video_format.h"
#include "dshowutil/media/video_info2_convert.h"
#include "dshowutil/media/video_info_convert.h"
#include "dshowutil/media/video_info_record.h"
#include "format_blocks.h"

namespace {

using dshowutil_test::Bytes;

// What one pass over a case yields. The table in Cases() fills this by position, so reordering the
// fields would silently swap the two conversion results, which share a type.
struct Results {
    bool header;
    HRESULT toVideoInfo;
    HRESULT toVideoInfo2;
    HRESULT record;
};

// After a conversion answers S_OK, the header it leaves must lie inside the block.
void ExpectHeaderInside(const CMediaType& mt, const char* name) {
    // ASSERT leaves only this helper when no header is found. The caller goes on with its
    // remaining operations.
    const BITMAPINFOHEADER* h = GetBitmapInfoHeader(&mt);
    ASSERT_NE(nullptr, h) << name;
    // Held in 64 bits so that adding a biSize near the 32-bit limit cannot wrap round and pass the
    // check below.
    uint64_t offset = (const BYTE*)h - mt.pbFormat;
    EXPECT_LE(offset + h->biSize, mt.cbFormat) << name;
}

// One table row. Either block holds the bytes and lyingLength is 0, or block is empty and
// lyingLength is the claimed length; Build looks at lyingLength first.
struct Case {
    const char* name;
    GUID formattype;
    Bytes block;
    ULONG lyingLength;  // nonzero: no block, and this cbFormat
    Results expected;
};

// A fresh type for the case: a copy would not keep a length without a block.
void Build(const Case& c, CMediaType* mt) {
    mt->SetType(&MEDIATYPE_Video);
    mt->SetSubtype(&MEDIASUBTYPE_YUY2);
    mt->SetFormatType(&c.formattype);
    if (c.lyingLength != 0) {
        // The reset comes before the length is written, because dropping the block also sets
        // cbFormat back to zero.
        mt->ResetFormatBuffer();
        mt->cbFormat = c.lyingLength;
        return;
    }
    mt->SetFormat(c.block.data(), (ULONG)c.block.size());
}

// Runs every operation on the case's type (on fresh ones where they change it).
Results Exercise(const Case& c) {
    // mt itself is handed only to operations that read it, so it still carries the case's original
    // block in the comparisons at the end.
    Results r;
    CMediaType mt;
    Build(c, &mt);
    r.header = GetBitmapInfoHeader(&mt) != nullptr;
    const RECT* source;
    const RECT* target;
    REFERENCE_TIME time;
    DWORD x, y;
    const BITMAPINFOHEADER* h;
    // The outputs are not checked. The call is here so that its reads run against the exactly
    // sized block, as with the other calls below whose results are dropped.
    GetFormatPictureInfo(&mt, &source, &target, &time, &x, &y, &h);

    CMediaType inPlace;
    Build(c, &inPlace);
    r.toVideoInfo = ConvertToVideoInfo(&inPlace, FALSE);
    // The header check is limited to the formats that this conversion has to rebuild. A
    // VIDEOINFOHEADER block cut to 87 bytes also expects S_OK here although no header can be found
    // in it, so checking it would fail.
    bool rewritesAsVideoInfo =
        c.formattype == FORMAT_VideoInfo2 || c.formattype == FORMAT_MPEG2Video;
    if (r.toVideoInfo == S_OK && rewritesAsVideoInfo) {
        ExpectHeaderInside(inPlace, c.name);
    }
    CMediaType corrected;
    Build(c, &corrected);
    ConvertToVideoInfo(&corrected, TRUE);
    CMediaType copy;
    HRESULT copyHr = ConvertToVideoInfoCopy(&mt, &copy, FALSE);
    // Both ways of converting must agree, on failure too: the copy then has to hold the same bytes
    // as the type that was converted in place. Without a block there is nothing comparable, so the
    // call is made and its result ignored.
    if (c.lyingLength == 0) {
        EXPECT_EQ(r.toVideoInfo, copyHr) << c.name;
        EXPECT_EQ(dshowutil_test::BlockOf(inPlace), dshowutil_test::BlockOf(copy)) << c.name;
    }
    CMediaType as2;
    Build(c, &as2);
    r.toVideoInfo2 = ConvertToVideoInfo2(&as2);
    // The mirror of the check above. A VIDEOINFOHEADER2 with biSize 79 in 150 bytes expects S_OK
    // here, yet its header would end at 72 + 79 = 151.
    if (r.toVideoInfo2 == S_OK &&
        (c.formattype == FORMAT_VideoInfo || c.formattype == FORMAT_VGRYVideoInfo)) {
        ExpectHeaderInside(as2, c.name);
    }
    CMediaType aspect;
    Build(c, &aspect);
    SetPictureAspectRatio(&aspect, 16, 9);

    VIDEOINFO record;
    r.record = GetVideoInfoHeader(&mt, &record, TRUE);
    VideoInfo2Record record2;
    GetVideoInfoHeader2(&mt, &record2, TRUE);
    HasCompletePalette(&mt);
    IsSquarePixelFormat(&mt);
    CMediaType asVih;
    CopyAsVideoInfo(&mt, &asVih);

    // Well-formed partners for the comparisons, one per layout. Each is used on both sides, since
    // the left and right operands may be read differently. 640x480 shown at 4:3 gives square
    // pixels.
    CMediaType sane = dshowutil_test::Type(
        FORMAT_VideoInfo,
        dshowutil_test::Of(dshowutil_test::VideoInfo(640, 480, 16, dshowutil_test::kYuy2)));
    CMediaType saneSquare = dshowutil_test::Type(
        FORMAT_VideoInfo2,
        dshowutil_test::Of(dshowutil_test::VideoInfo2(640, 480, 16, dshowutil_test::kYuy2, 4, 3)));
    // Built separately from the same case, so where there is a block the two have equal length and
    // bytes, and a comparison finds no difference to stop at early.
    CMediaType twin;
    Build(c, &twin);
    (void)(mt == twin);
    (void)(mt == sane);
    (void)(sane == mt);
    (void)(mt == saneSquare);
    (void)(saneSquare == mt);
    mt.MatchesPartial(&saneSquare);
    saneSquare.MatchesPartial(&mt);
    mt.MatchesPartial(&sane);
    sane.MatchesPartial(&mt);
    // Byte 68 must exist before it is flipped. In a VIDEOINFOHEADER it is 48 + 20, the first byte
    // of biSizeImage; in a VIDEOINFOHEADER2 it falls in the last reserved field, just before the
    // header at 72.
    if (mt.pbFormat != nullptr && mt.cbFormat > 68) {
        CMediaType variant(mt);
        variant.pbFormat[68] ^= 0x01;  // biSizeImage of header-first layouts
        (void)(mt == variant);
        (void)(variant == mt);
    }
    return r;
}

// Builds structure plus tail, then keeps the first length bytes. Cutting vih with the 64-byte tail
// to 87 starts from 152 bytes and ends one short of the structure. A length above the sum would be
// padded with zeros.
template <typename T>
Bytes Cut(const T& s, const Bytes& tail, size_t length) {
    Bytes b = dshowutil_test::Of(s, tail);
    b.resize(length);
    return b;
}

// biSize is set apart from the bytes really present, so a case can claim a header shorter or
// longer than its block holds.
VIDEOINFOHEADER2 V2(WORD bitCount, DWORD compression, DWORD biSize) {
    VIDEOINFOHEADER2 v = dshowutil_test::VideoInfo2(640, 480, bitCount, compression, 4, 3);
    v.bmiHeader.biSize = biSize;
    return v;
}

VIDEOINFOHEADER V1(WORD bitCount, DWORD compression, DWORD biSize) {
    VIDEOINFOHEADER v = dshowutil_test::VideoInfo(640, 480, bitCount, compression);
    v.bmiHeader.biSize = biSize;
    return v;
}

constexpr HRESULT kBad = VFW_E_INVALID_MEDIA_TYPE;
// Larger than every structure used here, so a check of the length alone lets it through and only a
// test of the pointer prevents a read.
constexpr ULONG kLie = 100000;

// Expected results follow a pattern. Converting a type to the kind it already has answers S_OK
// even for a damaged block, while the opposite conversion must reject it. MPEG1VIDEOINFO is
// refused in both directions.
std::vector<Case> Cases() {
    VIDEOINFOHEADER vih = V1(16, dshowutil_test::kYuy2, 40);
    VIDEOINFOHEADER2 vih2 = V2(16, dshowutil_test::kYuy2, 40);
    // Long enough for the longest cut, 144 - 88 = 56 bytes. In the MPEG2VIDEOINFO cuts these bytes
    // also fill the fields after the VIDEOINFOHEADER2, so cbSequenceHeader reads 0x08070605, far
    // more than the block holds.
    Bytes tail = dshowutil_test::Pattern(64, 1);
    // Values at the limits of their types: INT_MIN has no positive counterpart, and the width of
    // rcTarget does not fit in 32 bits. The block's lengths are consistent, so each operation must
    // still succeed.
    VIDEOINFOHEADER2 extreme =
        dshowutil_test::VideoInfo2(INT_MIN, INT_MIN, 24, BI_RGB, 0xFFFFFFFF, 1);
    extreme.AvgTimePerFrame = INT64_MIN;
    extreme.rcTarget = RECT{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
    extreme.rcSource = RECT{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    VIDEOINFOHEADER extremeVih = dshowutil_test::VideoInfo(INT_MAX, INT_MIN, 32, BI_RGB);
    extremeVih.AvgTimePerFrame = INT64_MAX;
    // Lengths come in pairs around a limit: 48 + 40 = 88 for VIDEOINFOHEADER, 72 + 40 = 112 for
    // VIDEOINFOHEADER2, and 112 + 5 * 4 = 132 for the fixed part of MPEG2VIDEOINFO, whose full
    // structure is 136. A full 8-bit palette is 256 * 4 = 1024 bytes, so 1020 is one entry short;
    // with a compressed format the same tail is no palette and passes. The biSize of 1100 fails
    // because 1112 - 48 leaves only 1064 bytes.
    return {
        {"VIDEOINFOHEADER2, no block, large cbFormat",
         FORMAT_VideoInfo2,
         {},
         kLie,
         {false, E_POINTER, S_OK, E_POINTER}},
        {"VIDEOINFOHEADER, no block, large cbFormat",
         FORMAT_VideoInfo,
         {},
         kLie,
         {false, S_OK, E_POINTER, E_POINTER}},
        {"MPEG2VIDEOINFO, no block, large cbFormat",
         FORMAT_MPEG2Video,
         {},
         kLie,
         {false, E_POINTER, S_OK, E_POINTER}},
        {"grey video, no block, large cbFormat",
         FORMAT_VGRYVideoInfo,
         {},
         kLie,
         {false, S_OK, E_POINTER, E_POINTER}},
        {"VIDEOINFOHEADER at 88",
         FORMAT_VideoInfo,
         Cut(vih, tail, 88),
         0,
         {true, S_OK, S_OK, S_OK}},
        {"VIDEOINFOHEADER at 87",
         FORMAT_VideoInfo,
         Cut(vih, tail, 87),
         0,
         {false, S_OK, kBad, E_INVALIDARG}},
        {"VIDEOINFOHEADER2 at 112",
         FORMAT_VideoInfo2,
         Cut(vih2, tail, 112),
         0,
         {true, S_OK, S_OK, S_OK}},
        {"VIDEOINFOHEADER2 at 111",
         FORMAT_VideoInfo2,
         Cut(vih2, tail, 111),
         0,
         {false, kBad, S_OK, E_INVALIDARG}},
        {"MPEG2VIDEOINFO at 136",
         FORMAT_MPEG2Video,
         Cut(vih2, tail, 136),
         0,
         {true, S_OK, S_OK, S_OK}},
        {"MPEG2VIDEOINFO at 132",
         FORMAT_MPEG2Video,
         Cut(vih2, tail, 132),
         0,
         {true, S_OK, S_OK, E_INVALIDARG}},
        {"MPEG2VIDEOINFO at 131",
         FORMAT_MPEG2Video,
         Cut(vih2, tail, 131),
         0,
         {false, kBad, S_OK, E_INVALIDARG}},
        {"MPEG1VIDEOINFO at 104",
         FORMAT_MPEGVideo,
         Cut(vih, tail, 104),
         0,
         {true, E_INVALIDARG, kBad, kBad}},
        {"MPEG1VIDEOINFO at 95",
         FORMAT_MPEGVideo,
         Cut(vih, tail, 95),
         0,
         {false, E_INVALIDARG, kBad, kBad}},
        {"grey video at 144",
         FORMAT_VGRYVideoInfo,
         Cut(V1(8, VGRY, 40), tail, 144),
         0,
         {true, S_OK, S_OK, S_OK}},
        {"grey video at 143",
         FORMAT_VGRYVideoInfo,
         Cut(V1(8, VGRY, 40), tail, 143),
         0,
         {false, S_OK, kBad, E_INVALIDARG}},
        {"VIDEOINFOHEADER2 biSize 20",
         FORMAT_VideoInfo2,
         dshowutil_test::Of(V2(0, dshowutil_test::kHevc, 20)),
         0,
         {true, kBad, S_OK, E_INVALIDARG}},
        {"VIDEOINFOHEADER2 biSize one past the end",
         FORMAT_VideoInfo2,
         dshowutil_test::Of(V2(0, dshowutil_test::kHevc, 79), dshowutil_test::Pattern(38, 1)),
         0,
         {true, kBad, S_OK, E_INVALIDARG}},
        {"VIDEOINFOHEADER biSize 20 with a palette",
         FORMAT_VideoInfo,
         dshowutil_test::Of(V1(8, BI_RGB, 20), dshowutil_test::Pattern(1024, 1)),
         0,
         {true, S_OK, kBad, E_INVALIDARG}},
        {"VIDEOINFOHEADER biSize past the end with a palette",
         FORMAT_VideoInfo,
         dshowutil_test::Of(V1(8, BI_RGB, 1100), dshowutil_test::Pattern(1024, 1)),
         0,
         {true, S_OK, kBad, E_INVALIDARG}},
        {"VIDEOINFOHEADER2 8-bit RGB, palette one entry short",
         FORMAT_VideoInfo2,
         dshowutil_test::Of(V2(8, BI_RGB, 40), dshowutil_test::Pattern(1020, 1)),
         0,
         {true, kBad, S_OK, E_INVALIDARG}},
        {"VIDEOINFOHEADER2 compressed 8-bit with a palette-sized tail",
         FORMAT_VideoInfo2,
         dshowutil_test::Of(V2(8, dshowutil_test::kHevc, 40), dshowutil_test::Pattern(1024, 1)),
         0,
         {true, S_OK, S_OK, S_OK}},
        {"MPEG2VIDEOINFO whose cbSequenceHeader runs past the end",
         FORMAT_MPEG2Video,
         dshowutil_test::Mpeg2(V2(0, dshowutil_test::kHevc, 40), 1000,
                               dshowutil_test::Pattern(8, 1)),
         0,
         {true, S_OK, S_OK, S_OK}},
        {"grey video header of 200 bytes in 144",
         FORMAT_VGRYVideoInfo,
         dshowutil_test::Of(V1(8, VGRY, 200), dshowutil_test::Pattern(56, 1)),
         0,
         {true, S_OK, kBad, S_OK}},
        {"VIDEOINFOHEADER grey header of 84 bytes in 88",
         FORMAT_VideoInfo,
         dshowutil_test::Of(V1(8, VGRY, 84)),
         0,
         {true, S_OK, kBad, S_OK}},
        {"extreme values, VIDEOINFOHEADER2",
         FORMAT_VideoInfo2,
         dshowutil_test::Of(extreme),
         0,
         {true, S_OK, S_OK, S_OK}},
        {"extreme values, VIDEOINFOHEADER",
         FORMAT_VideoInfo,
         dshowutil_test::Of(extremeVih),
         0,
         {true, S_OK, S_OK, S_OK}},
        {"biBitCount 255",
         FORMAT_VideoInfo2,
         dshowutil_test::Of(V2(255, BI_BITFIELDS, 40), tail),
         0,
         {true, S_OK, S_OK, S_OK}},
    };
}

TEST(HostileBlocksTest, EveryReadInsideTheBlock) {
    for (const Case& c : Cases()) {
        Results r = Exercise(c);
        // EXPECT rather than ASSERT, so one wrong result does not hide the rows after it; the name
        // tells which row failed.
        EXPECT_EQ(c.expected.header, r.header) << c.name;
        EXPECT_EQ(c.expected.toVideoInfo, r.toVideoInfo) << c.name;
        EXPECT_EQ(c.expected.toVideoInfo2, r.toVideoInfo2) << c.name;
        EXPECT_EQ(c.expected.record, r.record) << c.name;
    }
}

// A type with a length but no block equals nothing, not even itself.
TEST(HostileBlocksTest, NoBlockEqualsNothing) {
    // Only Build uses this case, so the expected results stay empty.
    Case c = {"no block", FORMAT_VideoInfo, {}, kLie, {}};
    CMediaType none;
    CMediaType alsoNone;
    Build(c, &none);
    Build(c, &alsoNone);
    EXPECT_FALSE(none == alsoNone);
    EXPECT_FALSE(none.MatchesPartial(&alsoNone));
}

// The trailing area of an MPEG2VIDEOINFO is all its bytes from 132 on, whatever
// cbSequenceHeader claims: here 8 bytes though it says 1000.
TEST(HostileBlocksTest, SequenceHeaderLengthIsNotTrusted) {
    VIDEOINFOHEADER2 hdr = V2(0, dshowutil_test::kHevc, 40);
    CMediaType mt = dshowutil_test::Type(
        FORMAT_MPEG2Video, dshowutil_test::Mpeg2(hdr, 1000, dshowutil_test::Pattern(8, 1)));
    // Must stop the test on failure, as the last line dereferences the header without checking it.
    ASSERT_EQ(S_OK, ConvertToVideoInfo(&mt, FALSE));
    // The block goes in with 132 + 8 = 140 bytes. The 8 trailing bytes move to directly behind the
    // 40-byte header and count as part of it, so biSize is 48 and the block 48 + 48 = 96.
    EXPECT_EQ(96u, mt.cbFormat);
    EXPECT_EQ(48u, GetBitmapInfoHeader(&mt)->biSize);
}

}  // namespace
