/*
 * Checks the code that finds a palette behind a bitmap header, decides whether it is a grey ramp
 * and copies it from one media type to another. Ramp makes the entries, PaletteBytes turns them
 * into raw bytes and PalettizedType joins them to a header, which may contradict the bytes on
 * purpose. The tests go from a bare array of entries through whole media types to raw headers with
 * a length. One rule runs through them: a palette counts when it lies wholly inside its format
 * block.
 */
#include <gtest/gtest.h>

#include <vector>

#include "dshowutil/picture/grey_palette.h"
#include "dshowutil/media/video_format.h"
#include "../media/format_blocks.h"

namespace {

using dshowutil_test::Bytes;

// Makes n grey entries at the levels i x 255 / (n - 1), which are steps of 17 for 16 entries and
// steps of 1 for 256. A single entry gets level 0, since n - 1 would divide by zero.
std::vector<RGBQUAD> Ramp(int n) {
    std::vector<RGBQUAD> p(n);
    for (int i = 0; i < n; ++i) {
        BYTE level = (BYTE)(n > 1 ? i * 255 / (n - 1) : 0);
        p[i] = RGBQUAD{level, level, level, 0};
    }
    return p;
}

Bytes PaletteBytes(const std::vector<RGBQUAD>& p) {
    Bytes b(p.size() * sizeof(RGBQUAD));
    std::memcpy(b.data(), p.data(), b.size());
    return b;
}

// An entry has to pass two tests: its three components are equal, and its level is at most 2 away
// from the ideal ramp for that count.
TEST(GreyPaletteTest, IsGreyPalette) {
    std::vector<RGBQUAD> ramp256 = Ramp(256);
    std::vector<RGBQUAD> withinTwo = Ramp(256);
    // The two entries at either end keep their exact level. Entry 0 minus 2 and entry 255 plus 2
    // would leave the range of a byte and wrap to the far end of the scale.
    for (int i = 0; i < 256; ++i) {
        // Within 2 of the ideal level i, alternately above and below.
        BYTE level = (BYTE)(i < 2 ? i : (i > 253 ? i : (i % 2 ? i + 2 : i - 2)));
        withinTwo[i] = RGBQUAD{level, level, level, 0};
    }
    std::vector<RGBQUAD> offByThree = Ramp(256);
    // Level 103 in place of 100 is the first step past the tolerance of 2. One such entry is
    // enough to refuse the palette.
    offByThree[100] = RGBQUAD{103, 103, 103, 0};
    std::vector<RGBQUAD> notGrey = Ramp(256);
    // Each component is within 2 of level 10, so the refusal can come only from their being
    // unequal.
    notGrey[10] = RGBQUAD{11, 10, 10, 0};    // blue 11, green 10, red 10
    std::vector<RGBQUAD> ramp16 = Ramp(16);  // 0, 17, ..., 255
    // One entry has no ramp to be measured against, so level 200 passes although Ramp(1) would
    // give 0. Its components must still be equal.
    std::vector<RGBQUAD> single = {RGBQUAD{200, 200, 200, 0}};
    std::vector<RGBQUAD> singleColour = {RGBQUAD{200, 0, 200, 0}};
    struct Case {
        const char* name;
        const RGBQUAD* palette;
        int count;
        BOOL grey;
    };
    const Case kCases[] = {
        {"256 levels i,i,i", ramp256.data(), 256, TRUE},
        {"256 levels within 2", withinTwo.data(), 256, TRUE},
        {"one entry 3 off its level", offByThree.data(), 256, FALSE},
        {"entry (10,10,11) is not grey", notGrey.data(), 256, FALSE},
        {"16 levels 0,17,...,255", ramp16.data(), 16, TRUE},
        {"one grey entry, any level", single.data(), 1, TRUE},
        {"one coloured entry", singleColour.data(), 1, FALSE},
        {"count 0", ramp256.data(), 0, FALSE},
        {"no palette", nullptr, 16, FALSE},
        {"negative count reads nothing", ramp256.data(), -1, TRUE},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(c.grey, IsGreyPalette(c.palette, c.count)) << c.name;
    }
}

// An 8-bit RGB type with the palette behind its header.
CMediaType PalettizedType(const GUID& formattype, const std::vector<RGBQUAD>& palette,
                          DWORD clrUsed, WORD bitCount = 8, size_t cut = 0) {
    // clrUsed goes into the header as given and is not derived from the palette, so a row can
    // claim more colours than it supplies. cut drops bytes from the end of the block and must not
    // exceed its size.
    Bytes block;
    // The two headers put the palette at different offsets: 48 + 40 = 88 bytes for VIDEOINFOHEADER
    // and 72 + 40 = 112 for VIDEOINFOHEADER2.
    if (formattype == FORMAT_VideoInfo2) {
        VIDEOINFOHEADER2 v = dshowutil_test::VideoInfo2(16, 16, bitCount, BI_RGB, 1, 1);
        v.bmiHeader.biClrUsed = clrUsed;
        block = dshowutil_test::Of(v, PaletteBytes(palette));
    } else {
        VIDEOINFOHEADER v = dshowutil_test::VideoInfo(16, 16, bitCount, BI_RGB);
        v.bmiHeader.biClrUsed = clrUsed;
        block = dshowutil_test::Of(v, PaletteBytes(palette));
    }
    block.resize(block.size() - cut);
    // The subtype is RGB8 even for 4 bits, so the 4-bit row passes only if the number of entries
    // is taken from the header: 2^4 = 16, not 256.
    return dshowutil_test::Type(formattype, block, MEDIASUBTYPE_RGB8);
}

TEST(GreyPaletteTest, HasGreyPaletteReadsThePaletteInsideTheBlock) {
    struct Case {
        const char* name;
        CMediaType mt;
        BOOL grey;
    };
    VIDEOINFOHEADER biSizePast = dshowutil_test::VideoInfo(16, 16, 8, BI_RGB);
    // The palette would start at 48 + 0x7FFFFFF0 = 0x80000020, which is negative as a signed
    // 32-bit offset and would pass a plain comparison with the block length.
    biSizePast.bmiHeader.biSize = 0x7FFFFFF0;
    VIDEOINFOHEADER clrUsedPast = dshowutil_test::VideoInfo(16, 16, 8, BI_RGB);
    // 0xFFFFFFFF entries of 4 bytes wrap to 0xFFFFFFFC in 32 bits, which is -4 when signed, so the
    // count has to be checked without wrapping.
    clrUsedPast.bmiHeader.biClrUsed = 0xFFFFFFFF;
    // A biClrUsed of 0 stands for the full 2^bits entries. The cut row then needs 88 + 1024 = 1112
    // bytes and has 1111; the row with 300 colours needs 1200 palette bytes and has 64.
    Case cases[] = {
        {"VIDEOINFOHEADER, 256 grey levels", PalettizedType(FORMAT_VideoInfo, Ramp(256), 0), TRUE},
        {"VIDEOINFOHEADER2, 256 grey levels", PalettizedType(FORMAT_VideoInfo2, Ramp(256), 0),
         TRUE},
        {"biClrUsed 16 of 16 levels", PalettizedType(FORMAT_VideoInfo, Ramp(16), 16), TRUE},
        {"4-bit, biClrUsed 0 means 16", PalettizedType(FORMAT_VideoInfo, Ramp(16), 0, 4), TRUE},
        {"palette one byte short of its block",
         PalettizedType(FORMAT_VideoInfo, Ramp(256), 0, 8, 1), FALSE},
        {"biClrUsed larger than the block", PalettizedType(FORMAT_VideoInfo, Ramp(16), 300), FALSE},
        {"biSize past the block",
         dshowutil_test::Type(FORMAT_VideoInfo, dshowutil_test::Of(biSizePast)), FALSE},
        {"biClrUsed 0xFFFFFFFF",
         dshowutil_test::Type(FORMAT_VideoInfo, dshowutil_test::Of(clrUsedPast)), FALSE},
        {"RGB24 has no palette",
         dshowutil_test::Type(FORMAT_VideoInfo,
                              dshowutil_test::Of(dshowutil_test::VideoInfo(16, 16, 24, BI_RGB),
                                                 dshowutil_test::Pattern(64, 0)),
                              MEDIASUBTYPE_RGB24),
         FALSE},
        {"block shorter than VIDEOINFOHEADER",
         dshowutil_test::Type(
             FORMAT_VideoInfo,
             dshowutil_test::Prefix(dshowutil_test::VideoInfo(16, 16, 8, BI_RGB), 87)),
         FALSE},
        {"not a video format type",
         dshowutil_test::Type(FORMAT_WaveFormatEx,
                              dshowutil_test::Of(dshowutil_test::VideoInfo(16, 16, 8, BI_RGB),
                                                 PaletteBytes(Ramp(256)))),
         FALSE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.grey, HasGreyPalette(&c.mt)) << c.name;
    }
    CMediaType noBlock(&MEDIATYPE_Video);
    noBlock.SetFormatType(&FORMAT_VideoInfo);
    noBlock.cbFormat = 1200;  // a length with no block behind it
    EXPECT_FALSE(HasGreyPalette(&noBlock));
    // Makes the length agree with the absent block again before the destructor of CMediaType runs.
    noBlock.cbFormat = 0;
}

// These two functions get a bare header and a length, so the length is their one guard against
// reading past the end. The full blocks hold 88 + 1024 = 1112 and 112 + 1024 = 1136 bytes; one
// byte less cuts the last entry, and 87 or 111 bytes do not even hold the header.
TEST(GreyPaletteTest, HasGreyPaletteOfBlocks) {
    CMediaType v1 = PalettizedType(FORMAT_VideoInfo, Ramp(256), 0);
    CMediaType v2 = PalettizedType(FORMAT_VideoInfo2, Ramp(256), 0);
    const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(v1.pbFormat);
    const auto* vih2 = reinterpret_cast<const VIDEOINFOHEADER2*>(v2.pbFormat);
    EXPECT_TRUE(HasGreyPaletteVih(vih, v1.cbFormat));
    EXPECT_FALSE(HasGreyPaletteVih(vih, v1.cbFormat - 1));
    EXPECT_FALSE(HasGreyPaletteVih(vih, 87));
    EXPECT_TRUE(HasGreyPaletteVih2(vih2, v2.cbFormat));
    EXPECT_FALSE(HasGreyPaletteVih2(vih2, v2.cbFormat - 1));
    EXPECT_FALSE(HasGreyPaletteVih2(vih2, 111));
    // A plausible length does not make up for a null header.
    EXPECT_FALSE(HasGreyPaletteVih(nullptr, 2000));
}

TEST(GreyPaletteTest, GetPalettePtr) {
    CMediaType v1 = PalettizedType(FORMAT_VideoInfo, Ramp(4), 4);
    CMediaType v2 = PalettizedType(FORMAT_VideoInfo2, Ramp(4), 4);
    EXPECT_EQ(v1.pbFormat + 88, (BYTE*)GetPalettePtr(&v1));
    EXPECT_EQ(v2.pbFormat + 112, (BYTE*)GetPalettePtr(&v2));
    VIDEOINFOHEADER wide = dshowutil_test::VideoInfo(16, 16, 8, BI_RGB);
    // The palette now starts at 48 + 44 = 92, still inside the block of 88 + 8 = 96 bytes.
    wide.bmiHeader.biSize = 44;  // a longer header: the palette follows it
    CMediaType longHeader = dshowutil_test::Type(
        FORMAT_VideoInfo, dshowutil_test::Of(wide, dshowutil_test::Pattern(8, 0)));
    EXPECT_EQ(longHeader.pbFormat + 92, (BYTE*)GetPalettePtr(&longHeader));
    // 48 + 1000 = 1048 lies past the 88 bytes of the block, so there is no address to return.
    wide.bmiHeader.biSize = 1000;
    CMediaType pastBlock = dshowutil_test::Type(FORMAT_VideoInfo, dshowutil_test::Of(wide));
    EXPECT_EQ(nullptr, GetPalettePtr(&pastBlock));
    CMediaType shortV1 = dshowutil_test::Type(
        FORMAT_VideoInfo, dshowutil_test::Prefix(dshowutil_test::VideoInfo(16, 16, 8, BI_RGB), 87));
    EXPECT_EQ(nullptr, GetPalettePtr(&shortV1));
    // The block starts with an 8-bit header and has bytes after it, yet the format type decides:
    // what follows the header in MPEG-1 video is not a palette.
    CMediaType mpeg = dshowutil_test::Type(
        FORMAT_MPEGVideo, dshowutil_test::Of(dshowutil_test::VideoInfo(16, 16, 8, BI_RGB),
                                             dshowutil_test::Pattern(64, 0)));
    EXPECT_EQ(nullptr, GetPalettePtr(&mpeg));
    // With a bare header there is no block length to check against. The address is compared here
    // but not read, as no palette follows h.
    BITMAPINFOHEADER h = dshowutil_test::Header(1, 1, 8, BI_RGB);
    EXPECT_EQ((BYTE*)&h + 40, GetBitmapPalette(&h));
}

TEST(GreyPaletteTest, CopyPaletteFromType) {
    std::vector<RGBQUAD> colours(256);
    for (int i = 0; i < 256; ++i) {
        // Blue rises, green falls and red rises at half the speed, so a swapped component or a
        // shifted entry shows up in the comparison. Entry 10 is blue 10, green 245, red 5.
        colours[i] = RGBQUAD{(BYTE)i, (BYTE)(255 - i), (BYTE)(i / 2), 0};
    }
    CMediaType src = PalettizedType(FORMAT_VideoInfo, colours, 256);
    CMediaType dst = PalettizedType(FORMAT_VideoInfo2, Ramp(256), 0);
    ASSERT_EQ(S_OK, CopyPaletteFromType(&dst, &src));
    // The palette moves from offset 88 in the source to 112 in the destination, 256 x 4 = 1024
    // bytes. The destination's biClrUsed also changes, from 0 to 256.
    EXPECT_EQ(0, std::memcmp(dst.pbFormat + 112, colours.data(), 1024));
    EXPECT_EQ(256u, GetBitmapInfoHeader(&dst)->biClrUsed);

    struct Case {
        const char* name;
        CMediaType dst;
        CMediaType src;
    };
    // The copy does not enlarge the destination: a block with 64 bytes behind its header cannot
    // take 1024. The source is held to its own length too, where 4 missing bytes are one missing
    // entry.
    Case refused[] = {
        {"source palette cut short", PalettizedType(FORMAT_VideoInfo, Ramp(256), 0),
         PalettizedType(FORMAT_VideoInfo, colours, 256, 8, 4)},
        {"bit counts differ", PalettizedType(FORMAT_VideoInfo, Ramp(16), 0, 4),
         PalettizedType(FORMAT_VideoInfo, colours, 256)},
        {"destination block without room for the palette",
         PalettizedType(FORMAT_VideoInfo, Ramp(16), 0, 8),
         PalettizedType(FORMAT_VideoInfo, colours, 256)},
        {"destination has no header",
         dshowutil_test::Type(
             FORMAT_VideoInfo,
             dshowutil_test::Prefix(dshowutil_test::VideoInfo(16, 16, 8, BI_RGB), 80)),
         PalettizedType(FORMAT_VideoInfo, colours, 256)},
    };
    for (Case& c : refused) {
        // A refusal must leave the destination block as it was, so the checks have to come before
        // the first write.
        Bytes before = dshowutil_test::BlockOf(c.dst);
        EXPECT_EQ(E_INVALIDARG, CopyPaletteFromType(&c.dst, &c.src)) << c.name;
        EXPECT_EQ(before, dshowutil_test::BlockOf(c.dst)) << c.name;
    }
}

}  // namespace
