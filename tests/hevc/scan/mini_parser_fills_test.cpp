// The DirectShow format blocks and the media type that the scanner makes of a stream.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "baseclasses/media_type.h"
#include "baseclasses/task_mem.h"
#include "hevc/config_test_support.h"
#include "hevc/scan/mini_parser_h265.h"
#include "platform/dshow_guids.h"

namespace {

using namespace hevc_test;

// A stream description set by hand, so that the fills can be tested without parsing a stream. The
// cases rely on a new StreamInfo having its aspect and interlace flags at 0, since only the
// helpers below set them.
StreamInfo Info(int width, int height, double rate) {
    StreamInfo info;
    info.width = width;
    info.height = height;
    info.frameRate = rate;
    return info;
}

// One description and what the three fill methods must make of it. The expected picture aspect is
// the plain width and height, the width scaled by the sample aspect, or the given picture aspect
// as it stands.
struct FillCase {
    const char* name;
    StreamInfo info;
    DWORD biSizeImage;               // rows of ((width x 24 + 31) / 32) x 4 bytes, times height
    REFERENCE_TIME avgTimePerFrame;  // 10,000,000 / rate, truncated
    DWORD pictAspectX, pictAspectY;
    DWORD interlaceFlags;
};

// Works on its own copy and returns it, so calls can be nested around Info() inside the table.
StreamInfo WithSar(StreamInfo info, int w, int h) {
    info.hasSampleAspect = 1;
    info.sarWidth = w;
    info.sarHeight = h;
    return info;
}

StreamInfo WithPictureAspect(StreamInfo info, int x, int y) {
    info.hasPictureAspect = 1;
    info.pictureAspectX = x;
    info.pictureAspectY = y;
    return info;
}

StreamInfo Interlaced(StreamInfo info) {
    info.interlaced = 1;
    return info;
}

// The row size in numbers: 175 pixels are 175 x 24 = 4200 bits, (4200 + 31) / 32 = 132 whole
// 32-bit words, hence 528 bytes. At 176 pixels the 4224 bits fill 132 words exactly, so the row is
// 528 bytes as well.
const FillCase kFillCases[] = {
    {"1920x1080 at 25: 5760-byte rows", Info(1920, 1080, 25.0), 5760u * 1080u, 400000, 1920, 1080,
     0},
    {"175x144 rounds each 525-byte row up to 528", Info(175, 144, 25.0), 528u * 144u, 400000, 175,
     144, 0},
    {"60000/1001 fps: 166833 (166833.33 truncated)", Info(1920, 1080, 60000.0 / 1001.0),
     5760u * 1080u, 166833, 1920, 1080, 0},
    {"no frame rate: no duration", Info(176, 144, 0.0), 528u * 144u, 0, 176, 144, 0},
    {"16:11 pixels widen 176x144 to 256x144 (176 x 16 / 11)", WithSar(Info(176, 144, 25.0), 16, 11),
     528u * 144u, 400000, 256, 144, 0},
    {"4:3 picture aspect without a sample aspect", WithPictureAspect(Info(720, 576, 25.0), 4, 3),
     2160u * 576u, 400000, 4, 3, 0},
    {"interlaced sets AMINTERLACE_IsInterlaced", Interlaced(Info(720, 576, 25.0)), 2160u * 576u,
     400000, 720, 576, 1},
};

TEST(MiniParserFills, Cases) {
    for (const FillCase& c : kFillCases) {
        SCOPED_TRACE(c.name);
        CMiniParserH265 scanner;
        // The fill methods take their input from m_Info, which Parse would otherwise have filled.
        scanner.m_Info = c.info;
        BITMAPINFOHEADER bih;
        EXPECT_EQ(c.biSizeImage, scanner.FillBitmapInfoHeader(&bih));
        EXPECT_EQ(40u, bih.biSize);
        EXPECT_EQ(c.info.width, bih.biWidth);
        EXPECT_EQ(c.info.height, bih.biHeight);
        EXPECT_EQ(1, bih.biPlanes);
        EXPECT_EQ(24, bih.biBitCount);
        // The plain fill leaves the compression at 0; the FOURCC and the longer biSize appear only
        // in the block made by GetMediaType, tested below.
        EXPECT_EQ(0u, bih.biCompression);

        VIDEOINFOHEADER vih;
        // The 0xCC pattern makes a field that the fill method does not write show up as nonzero in
        // the checks for 0 below.
        std::memset(&vih, 0xCC, sizeof(vih));
        EXPECT_EQ(c.avgTimePerFrame, scanner.FillVideoInfoHeader(&vih));
        EXPECT_EQ(c.avgTimePerFrame, vih.AvgTimePerFrame);
        // The duration is returned, written to the block and also kept in the scanner; all three
        // must agree.
        EXPECT_EQ(c.avgTimePerFrame, scanner.m_rtFrameDuration);
        EXPECT_EQ(0, vih.rcSource.right);
        EXPECT_EQ(0, vih.rcTarget.bottom);
        EXPECT_EQ(0u, vih.dwBitErrorRate);
        // This compares all 40 bytes, including the fields not checked one by one above, so both
        // headers must be written completely.
        EXPECT_EQ(0, std::memcmp(&bih, &vih.bmiHeader, sizeof(bih)));

        VIDEOINFOHEADER2 vih2;
        std::memset(&vih2, 0xCC, sizeof(vih2));
        EXPECT_EQ(c.avgTimePerFrame, scanner.FillVideoInfoHeader2(&vih2));
        EXPECT_EQ(c.pictAspectX, vih2.dwPictAspectRatioX);
        EXPECT_EQ(c.pictAspectY, vih2.dwPictAspectRatioY);
        EXPECT_EQ(c.interlaceFlags, vih2.dwInterlaceFlags);
        EXPECT_EQ(0u, vih2.dwCopyProtectFlags);
        EXPECT_EQ(0u, vih2.dwControlFlags);
        EXPECT_EQ(0u, vih2.dwReserved2);
        EXPECT_EQ(0, std::memcmp(&bih, &vih2.bmiHeader, sizeof(bih)));
    }
}

TEST(MiniParserMediaType, CarriesTheHeaderBytesBehindAVideoInfoHeader) {
    bool ok = false;
    const Bytes stream = ReadClipFile("main_idr", ".h265", &ok);
    ASSERT_TRUE(ok);
    CMiniParserH265 scanner;
    const ExactCopy whole(stream);
    // Parse has to succeed first: it fills m_Info and m_Header, from which the media type is
    // built.
    ASSERT_EQ(kScanFound, scanner.Parse(whole.begin(), whole.size()));
    const int n = scanner.m_Header.m_nSize;
    ASSERT_GT(n, 0);

    CMediaType mt;
    ASSERT_EQ(S_OK, scanner.GetMediaType(&mt));
    EXPECT_TRUE(mt.majortype == MEDIATYPE_Video);
    EXPECT_TRUE(mt.subtype == VtFourccGuid(VtFourcc('H', '2', '6', '5')));
    EXPECT_TRUE(mt.formattype == FORMAT_VideoInfo);
    EXPECT_TRUE(mt.bTemporalCompression);
    // 88 is the size of a VIDEOINFOHEADER: two 16-byte rectangles, two 4-byte rates, the 8-byte
    // frame time and the 40-byte bitmap header. The n parameter set bytes follow directly.
    ASSERT_EQ(88u + static_cast<ULONG>(n), mt.cbFormat);
    const VIDEOINFOHEADER* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat);
    // ffprobe: 176x144 at 25/1.
    EXPECT_EQ(176, vih->bmiHeader.biWidth);
    EXPECT_EQ(144, vih->bmiHeader.biHeight);
    EXPECT_EQ(400000, vih->AvgTimePerFrame);
    EXPECT_EQ(VtFourcc('H', '2', '6', '5'), vih->bmiHeader.biCompression);
    // biSize counts the bitmap header together with the bytes behind it, so a reader of the block
    // finds their length as biSize - 40.
    EXPECT_EQ(40u + static_cast<DWORD>(n), vih->bmiHeader.biSize);
    EXPECT_EQ(0, std::memcmp(mt.pbFormat + 88, scanner.m_Header.m_pData, static_cast<size_t>(n)));
}

TEST(MiniParserMediaType, FormatBlockAllocationFailure) {
    CMiniParserH265 scanner;
    CMediaType mt;
    // Makes the request for the format block fail. The failure is switched off right after the
    // call, before any check, so that it cannot reach other task memory requests.
    VtTaskMemFailAfter(0, -1);
    const HRESULT hr = scanner.GetMediaType(&mt);
    VtTaskMemFailNone();
    EXPECT_EQ(E_OUTOFMEMORY, hr);
    // The types are set before the block is asked for.
    EXPECT_TRUE(mt.majortype == MEDIATYPE_Video);
    EXPECT_TRUE(mt.formattype == FORMAT_VideoInfo);
    // No block means a null pointer, so the media type has nothing to free when it goes out of
    // scope.
    EXPECT_EQ(nullptr, mt.pbFormat);
    EXPECT_EQ(E_POINTER, scanner.GetMediaType(nullptr));
}

}  // namespace
