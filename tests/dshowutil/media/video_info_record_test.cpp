/*
 * Checks the conversion of a format block into a fixed-size record: GetVideoInfoHeader fills a
 * VIDEOINFO and GetVideoInfoHeader2 a VideoInfo2Record, each from either base layout. The fields
 * that both layouts share and the bitmap header are carried over, and a complete palette or codec
 * data that fits goes behind them. A record is filled with kUnwritten before the call and compared
 * whole, so a stray write shows as well as a missing one. The palette tests at the end cover entry
 * counts, completeness and the copy itself.
 */
#include <gtest/gtest.h>

#include "dshowutil/picture/palette.h"
#include "dshowutil/media/video_info_record.h"
#include "format_blocks.h"

namespace {

using dshowutil_test::Bytes;

// Bytes that still hold this value after a call were left alone by it.
constexpr BYTE kUnwritten = 0xEE;

template <typename T>
Bytes RecordBytes(const T& record) {
    return dshowutil_test::Of(record);
}

// A record of kUnwritten bytes with the given bytes at its start.
template <typename T>
Bytes Expected(const Bytes& start) {
    // The start must not be longer than T, since the copy below goes by the start's length. The
    // longest ones here are 88 + 1024 = 1112 bytes for a VIDEOINFO and 112 + 1024 = 1136 for a
    // VideoInfo2Record.
    Bytes b(sizeof(T), kUnwritten);
    std::copy(start.begin(), start.end(), b.begin());
    return b;
}

TEST(VideoInfoRecordTest, GetVideoInfoHeader) {
    VIDEOINFOHEADER rgb8 = dshowutil_test::VideoInfo(16, 16, 8, BI_RGB);
    VIDEOINFOHEADER rgb8Used = rgb8;
    // A copied palette is entered in biClrUsed: 1024 bytes at 4 per entry make 256.
    rgb8Used.bmiHeader.biClrUsed = 256;
    Bytes palette = dshowutil_test::Pattern(1024, 1);
    VIDEOINFOHEADER wideHeader = rgb8;
    wideHeader.bmiHeader.biSize = 44;

    VIDEOINFOHEADER2 hevc = dshowutil_test::VideoInfo2(1920, 1080, 0, dshowutil_test::kHevc, 16, 9);
    // biSize covers the codec data too: 40 + 38 = 78. It stays 78 in the record, while the data
    // moves from byte 112 of the block to byte 88.
    hevc.bmiHeader.biSize = 78;
    VIDEOINFOHEADER hevcVih = dshowutil_test::VideoInfo(1920, 1080, 0, dshowutil_test::kHevc);
    hevcVih.bmiHeader.biSize = 78;
    Bytes codecData = dshowutil_test::Pattern(38, 0x30);
    VIDEOINFOHEADER2 bigCodec = hevc;
    bigCodec.bmiHeader.biSize = 40 + 1100;  // more than the record's 1040 bytes behind 88

    VIDEOINFOHEADER2 mpeg2Hdr =
        dshowutil_test::VideoInfo2(720, 576, 0, dshowutil_test::kHevc, 4, 3);
    // What the record keeps of an MPEG2VIDEOINFO: the fields both layouts have and the bitmap
    // header, without the 4:3 aspect and the sequence header.
    VIDEOINFOHEADER mpeg2Vih = dshowutil_test::VideoInfo(720, 576, 0, dshowutil_test::kHevc);

    struct Case {
        const char* name;
        GUID formattype;
        Bytes block;
        // Asks for the palette or codec data behind the header; when FALSE, biClrUsed stays as it
        // was too.
        BOOL withTrailing;
        HRESULT hr;
        Bytes record;  // expected record bytes when hr is S_OK
    };
    // An incomplete palette is no error: 1020 bytes hold 255 of the 256 entries, and the call
    // succeeds with the header alone. A biSize that leads past the block or the record does fail,
    // with E_INVALIDARG. Grey video's 56 trailing bytes are not copied although the flag is TRUE.
    const Case kCases[] = {
        {"VIDEOINFOHEADER with its whole palette", FORMAT_VideoInfo,
         dshowutil_test::Of(rgb8, palette), TRUE, S_OK,
         Expected<VIDEOINFO>(dshowutil_test::Of(rgb8Used, palette))},
        {"VIDEOINFOHEADER, palette not asked for", FORMAT_VideoInfo,
         dshowutil_test::Of(rgb8, palette), FALSE, S_OK,
         Expected<VIDEOINFO>(dshowutil_test::Of(rgb8))},
        {"palette incomplete: header only", FORMAT_VideoInfo,
         dshowutil_test::Of(rgb8, dshowutil_test::Pattern(1020, 1)), TRUE, S_OK,
         Expected<VIDEOINFO>(dshowutil_test::Of(rgb8))},
        // 48 + 44 + 1024 = 1116 > 1112: complete by 40-byte counting, not behind biSize.
        {"palette behind a 44-byte header runs past the block",
         FORMAT_VideoInfo,
         dshowutil_test::Of(wideHeader, palette),
         TRUE,
         E_INVALIDARG,
         {}},
        {"grey video copies its first 88 bytes", FORMAT_VGRYVideoInfo,
         dshowutil_test::Of(dshowutil_test::VideoInfo(320, 240, 8, VGRY),
                            dshowutil_test::Pattern(56, 1)),
         TRUE, S_OK,
         Expected<VIDEOINFO>(dshowutil_test::Of(dshowutil_test::VideoInfo(320, 240, 8, VGRY)))},
        {"VIDEOINFOHEADER2 codec data", FORMAT_VideoInfo2, dshowutil_test::Of(hevc, codecData),
         TRUE, S_OK, Expected<VIDEOINFO>(dshowutil_test::Of(hevcVih, codecData))},
        {"VIDEOINFOHEADER2 codec data larger than the record",
         FORMAT_VideoInfo2,
         dshowutil_test::Of(bigCodec, dshowutil_test::Pattern(1100, 1)),
         TRUE,
         E_INVALIDARG,
         {}},
        {"MPEG2VIDEOINFO: fields and header", FORMAT_MPEG2Video,
         dshowutil_test::Mpeg2(mpeg2Hdr, 4, dshowutil_test::Pattern(4, 1)), TRUE, S_OK,
         Expected<VIDEOINFO>(dshowutil_test::Of(mpeg2Vih))},
        {"MPEG2VIDEOINFO of 132 bytes",
         FORMAT_MPEG2Video,
         dshowutil_test::Mpeg2(mpeg2Hdr, 0, {}),
         TRUE,
         E_INVALIDARG,
         {}},
        {"VIDEOINFOHEADER2 of 111 bytes",
         FORMAT_VideoInfo2,
         dshowutil_test::Prefix(hevc, 111),
         TRUE,
         E_INVALIDARG,
         {}},
        {"not a video format",
         FORMAT_WaveFormatEx,
         dshowutil_test::Pattern(18, 1),
         TRUE,
         VFW_E_INVALID_MEDIA_TYPE,
         {}},
    };
    for (const Case& c : kCases) {
        CMediaType mt = dshowutil_test::Type(c.formattype, c.block);
        VIDEOINFO record;
        // Done anew for each row, padding included, since the comparison covers the whole record.
        std::memset(&record, kUnwritten, sizeof(record));
        EXPECT_EQ(c.hr, GetVideoInfoHeader(&mt, &record, c.withTrailing)) << c.name;
        // After a failure the content of the record is not checked.
        if (c.hr == S_OK) {
            EXPECT_EQ(c.record, RecordBytes(record)) << c.name;
        }
    }
}

TEST(VideoInfoRecordTest, GetVideoInfoHeader2) {
    VIDEOINFOHEADER rgb4 = dshowutil_test::VideoInfo(16, 16, 4, BI_RGB);
    // The source layout lacks the aspect fields, so they take width and height, 16 and 16. At 4
    // bits the palette has 2^4 = 16 entries, 64 bytes.
    VIDEOINFOHEADER2 rgb4As2 = dshowutil_test::VideoInfo2(16, 16, 4, BI_RGB, 16, 16);
    rgb4As2.bmiHeader.biClrUsed = 16;
    Bytes palette16 = dshowutil_test::Pattern(64, 1);
    VIDEOINFOHEADER2 rgb8 = dshowutil_test::VideoInfo2(16, 16, 8, BI_RGB, 1, 1);
    VIDEOINFOHEADER2 rgb8Used = rgb8;
    rgb8Used.bmiHeader.biClrUsed = 256;
    Bytes palette256 = dshowutil_test::Pattern(1024, 1);
    VIDEOINFOHEADER2 mpeg2Hdr =
        dshowutil_test::VideoInfo2(720, 576, 0, dshowutil_test::kHevc, 4, 3);
    // A header of 44 bytes: the block and the record are read as 40-byte layouts, so the
    // palette goes from byte 112 to bmiColors; the header is copied as it stands.
    VIDEOINFOHEADER2 rgb8Wide = rgb8;
    rgb8Wide.bmiHeader.biSize = 44;
    VIDEOINFOHEADER2 rgb8WideUsed = rgb8Used;
    rgb8WideUsed.bmiHeader.biSize = 44;
    VIDEOINFOHEADER2 rgb8Short = rgb8;
    // One byte less than a BITMAPINFOHEADER has, so the call fails although the palette behind it
    // is whole.
    rgb8Short.bmiHeader.biSize = 39;
    VIDEOINFOHEADER2 rgb8PastEnd = rgb8;
    rgb8PastEnd.bmiHeader.biSize = 1024 + 40 + 1;  // 72 + 1065 = 1137 > 1136
    struct Case {
        const char* name;
        GUID formattype;
        Bytes block;
        HRESULT hr;
        Bytes record;
    };
    // A format that is not video gives E_INVALIDARG here, where GetVideoInfoHeader gives
    // VFW_E_INVALID_MEDIA_TYPE; code that tells failures apart has to know which of the two it
    // called.
    const Case kCases[] = {
        {"VIDEOINFOHEADER with palette", FORMAT_VideoInfo, dshowutil_test::Of(rgb4, palette16),
         S_OK, Expected<VideoInfo2Record>(dshowutil_test::Of(rgb4As2, palette16))},
        {"VIDEOINFOHEADER2 with palette", FORMAT_VideoInfo2, dshowutil_test::Of(rgb8, palette256),
         S_OK, Expected<VideoInfo2Record>(dshowutil_test::Of(rgb8Used, palette256))},
        {"VIDEOINFOHEADER2 with a 44-byte header and its palette", FORMAT_VideoInfo2,
         dshowutil_test::Of(rgb8Wide, palette256), S_OK,
         Expected<VideoInfo2Record>(dshowutil_test::Of(rgb8WideUsed, palette256))},
        {"VIDEOINFOHEADER2 palette under a header of 39 bytes",
         FORMAT_VideoInfo2,
         dshowutil_test::Of(rgb8Short, palette256),
         E_INVALIDARG,
         {}},
        {"VIDEOINFOHEADER2 palette under a header past the block",
         FORMAT_VideoInfo2,
         dshowutil_test::Of(rgb8PastEnd, palette256),
         E_INVALIDARG,
         {}},
        {"MPEG2VIDEOINFO: its VIDEOINFOHEADER2", FORMAT_MPEG2Video,
         dshowutil_test::Mpeg2(mpeg2Hdr, 4, dshowutil_test::Pattern(4, 1)), S_OK,
         Expected<VideoInfo2Record>(dshowutil_test::Of(mpeg2Hdr))},
        {"VIDEOINFOHEADER of 87 bytes",
         FORMAT_VideoInfo,
         dshowutil_test::Prefix(rgb4, 87),
         E_INVALIDARG,
         {}},
        {"not a video format",
         FORMAT_WaveFormatEx,
         dshowutil_test::Pattern(18, 1),
         E_INVALIDARG,
         {}},
    };
    for (const Case& c : kCases) {
        CMediaType mt = dshowutil_test::Type(c.formattype, c.block);
        VideoInfo2Record record;
        std::memset(&record, kUnwritten, sizeof(record));
        EXPECT_EQ(c.hr, GetVideoInfoHeader2(&mt, &record, TRUE)) << c.name;
        if (c.hr == S_OK) {
            EXPECT_EQ(c.record, RecordBytes(record)) << c.name;
        }
    }
    CMediaType none(&MEDIATYPE_Video);
    none.SetFormatType(&FORMAT_VideoInfo);
    // A length without a block gives E_POINTER from both functions, unlike the E_INVALIDARG of a
    // block that is too short.
    none.cbFormat = 100000;
    VideoInfo2Record record;
    EXPECT_EQ(E_POINTER, GetVideoInfoHeader2(&none, &record, TRUE));
    VIDEOINFO vi;
    EXPECT_EQ(E_POINTER, GetVideoInfoHeader(&none, &vi, TRUE));
    // The destructor then finds a length that agrees with the missing block.
    none.cbFormat = 0;
}

TEST(PaletteTest, EntryCount) {
    struct Case {
        const char* name;
        WORD bitCount;
        DWORD clrUsed;
        int entries;
    };
    // biClrUsed wins when it lies in 1..256, even at 24 bits, where 12 gives 12. Otherwise a depth
    // up to 8 gives 2^biBitCount and the deeper ones here give 0: 300 is out of range, so 4 bits
    // give 16. The depth has to be tested before any shift, as shifting an int by 255 is
    // undefined.
    const Case kCases[] = {
        {"biClrUsed within 1..256", 8, 16, 16},
        {"biClrUsed 256", 8, 256, 256},
        {"biClrUsed 0, 8 bits: 2^8", 8, 0, 256},
        {"biClrUsed 300, 4 bits: 2^4", 4, 300, 16},
        {"biBitCount 0: 2^0", 0, 0, 1},
        {"24 bits: no palette", 24, 0, 0},
        {"32 bits: no palette", 32, 0, 0},
        {"biBitCount 255: no palette", 255, 0, 0},
        {"24 bits with biClrUsed 12", 24, 12, 12},
    };
    for (const Case& c : kCases) {
        BITMAPINFOHEADER h = dshowutil_test::Header(8, 8, c.bitCount, BI_RGB);
        h.biClrUsed = c.clrUsed;
        EXPECT_EQ(c.entries, GetPaletteEntryCount(&h)) << c.name;
    }
}

TEST(PaletteTest, CompletePalette) {
    VIDEOINFOHEADER rgb8 = dshowutil_test::VideoInfo(8, 8, 8, BI_RGB);
    VIDEOINFOHEADER2 rgb4 = dshowutil_test::VideoInfo2(8, 8, 4, BI_RGB, 1, 1);
    struct Case {
        const char* name;
        GUID formattype;
        Bytes block;
        bool complete;
    };
    // Complete means entries x 4 bytes behind the header: 256 x 4 = 1024 at 8 bits, 16 x 4 = 64 at
    // 4 bits. The last row has the same bytes as the first and fails by its format type alone; 80
    // bytes do not even hold the fixed 88.
    const Case kCases[] = {
        {"VIDEOINFOHEADER 88 + 1024", FORMAT_VideoInfo,
         dshowutil_test::Of(rgb8, dshowutil_test::Pattern(1024, 1)), true},
        {"VIDEOINFOHEADER 88 + 1020", FORMAT_VideoInfo,
         dshowutil_test::Of(rgb8, dshowutil_test::Pattern(1020, 1)), false},
        {"VIDEOINFOHEADER2 112 + 64", FORMAT_VideoInfo2,
         dshowutil_test::Of(rgb4, dshowutil_test::Pattern(64, 1)), true},
        {"VIDEOINFOHEADER of 80 bytes", FORMAT_VideoInfo, dshowutil_test::Prefix(rgb8, 80), false},
        {"other format type", FORMAT_MPEGVideo,
         dshowutil_test::Of(rgb8, dshowutil_test::Pattern(1024, 1)), false},
    };
    for (const Case& c : kCases) {
        CMediaType mt = dshowutil_test::Type(c.formattype, c.block);
        EXPECT_EQ(c.complete, HasCompletePalette(&mt) != FALSE) << c.name;
    }
}

// A compressed header's trailing bytes are codec data: nothing is copied and
// biClrUsed stays.
TEST(PaletteTest, CopyPaletteLeavesCompressedHeadersAlone) {
    Bytes src = dshowutil_test::Of(dshowutil_test::Header(8, 8, 0, dshowutil_test::kHevc),
                                   dshowutil_test::Pattern(16, 1));
    // 40 bytes for the header and 16 that would show a copy. Both sizes passed below count from
    // the bitmap header on, not from the start of a format block.
    Bytes dst(56, kUnwritten);
    std::memcpy(dst.data(), src.data(), 40);
    Bytes before = dst;
    // TRUE means here that nothing went wrong, not that a palette was copied.
    EXPECT_TRUE(CopyPalette(reinterpret_cast<BITMAPINFOHEADER*>(dst.data()), (ULONG)dst.size(),
                            reinterpret_cast<const BITMAPINFOHEADER*>(src.data()),
                            (ULONG)src.size()));
    EXPECT_EQ(before, dst);
}

}  // namespace
