/*
 * Turns the stream facts held in m_Info into DirectShow format blocks, so m_Info has to be filled
 * in first. Both video info fills clear the whole structure, derive the frame duration from the
 * rate and have FillBitmapInfoHeader write the embedded bitmap header. Each leaves its duration in
 * m_rtFrameDuration, where the last fill wins.
 */
#include "hevc/scan/mini_parser.h"

#include <cmath>
#include <cstring>

#include "baseclasses/media_type.h"
#include "buffers/aspect.h"

namespace {

constexpr DWORD kBitmapInfoHeaderSize = 40;
constexpr WORD kBitCount = 24;
constexpr double kUnitsPerSecond = 10000000.0;  // REFERENCE_TIME counts 100 ns
// Below 2^63: a duration of that many units still converts to REFERENCE_TIME.
constexpr double kMaxDuration = 9.2e18;
constexpr DWORD kAmInterlaceIsInterlaced = 0x1;  // AMINTERLACE_IsInterlaced

// The frame duration of a rate; 0 (unknown) for a rate that has none.
REFERENCE_TIME DurationFromRate(double frameRate) {
    // Written as a negated compare so that NaN, which fails every ordering test, is turned away
    // too.
    if (!(frameRate > 0.0) || !std::isfinite(frameRate))
        return 0;
    const double duration = kUnitsPerSecond / frameRate;
    // A rate of 1e-12 would give 1e19 units, more than a signed 64-bit integer holds.
    if (!(duration < kMaxDuration))
        return 0;
    // The fraction is cut off, not rounded: 30000/1001 frames per second gives 333666.
    return static_cast<REFERENCE_TIME>(duration);
}

}  // namespace

CMiniParser::CMiniParser() : m_nState(kMiniParserScanning), m_Info(), m_rtFrameDuration(0) {}

CMiniParser::~CMiniParser() = default;

DWORD CMiniParser::FillBitmapInfoHeader(BITMAPINFOHEADER* bih) const {
    std::memset(bih, 0, sizeof(*bih));
    bih->biSize = kBitmapInfoHeaderSize;
    bih->biWidth = m_Info.width;
    bih->biHeight = m_Info.height;
    bih->biPlanes = 1;
    bih->biBitCount = kBitCount;
    bih->biCompression = 0;
    // Has to follow the size and bit count above, from which the image size is computed.
    bih->biSizeImage = GetBitmapSize(bih);
    return bih->biSizeImage;
}

REFERENCE_TIME CMiniParser::FillVideoInfoHeader(VIDEOINFOHEADER* vih) {
    std::memset(vih, 0, sizeof(*vih));
    vih->dwBitRate = static_cast<DWORD>(m_Info.bitRate);
    vih->dwBitErrorRate = 0;
    vih->AvgTimePerFrame = DurationFromRate(m_Info.frameRate);
    FillBitmapInfoHeader(&vih->bmiHeader);
    m_rtFrameDuration = vih->AvgTimePerFrame;
    return vih->AvgTimePerFrame;
}

REFERENCE_TIME CMiniParser::FillVideoInfoHeader2(VIDEOINFOHEADER2* vih2) {
    std::memset(vih2, 0, sizeof(*vih2));
    vih2->dwBitRate = static_cast<DWORD>(m_Info.bitRate);
    vih2->dwBitErrorRate = 0;
    vih2->AvgTimePerFrame = DurationFromRate(m_Info.frameRate);
    vih2->dwInterlaceFlags = m_Info.interlaced ? kAmInterlaceIsInterlaced : 0;
    vih2->dwCopyProtectFlags = 0;
    // Has to come before the aspect code, which reads the picture size back from bmiHeader.
    FillBitmapInfoHeader(&vih2->bmiHeader);
    int x = vih2->bmiHeader.biWidth;
    int y = vih2->bmiHeader.biHeight;
    if (m_Info.hasSampleAspect) {
        ScaleForAspect(&x, &y, vih2->bmiHeader.biWidth, vih2->bmiHeader.biHeight, m_Info.sarWidth,
                       m_Info.sarHeight);
    } else if (m_Info.hasPictureAspect) {
        x = m_Info.pictureAspectX;
        y = m_Info.pictureAspectY;
    }
    vih2->dwPictAspectRatioX = static_cast<DWORD>(x);
    vih2->dwPictAspectRatioY = static_cast<DWORD>(y);
    vih2->dwControlFlags = 0;
    vih2->dwReserved2 = 0;
    m_rtFrameDuration = vih2->AvgTimePerFrame;
    return vih2->AvgTimePerFrame;
}

HRESULT CMiniParser::SetHeader(const CBuffer* source) {
    if (!source)
        return E_POINTER;
    // Only the header bytes change here; m_Info and m_nState stay as they were.
    return m_Header.Assign(source->m_pData, source->m_nSize);
}
