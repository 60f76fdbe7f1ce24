// CMiniParser: the base of the library's stream-header parsers. It keeps what a parser
// has found out about a stream and the stream's header bytes, and makes DirectShow
// format blocks from them.
#pragma once

#include "buffers/buffer.h"
#include "hevc/scan/stream_info.h"
#include "platform/vt_platform.h"

class CMediaType;

// m_nState.
constexpr int kMiniParserScanning = 0;
constexpr int kMiniParserFound = 1;       // final: the stream's parameter sets were found
constexpr int kMiniParserCollecting = 2;  // an incomplete run is held in the header bytes

class CMiniParser {
public:
    CMiniParser();
    virtual ~CMiniParser();
    CMiniParser(const CMiniParser&) = delete;
    CMiniParser& operator=(const CMiniParser&) = delete;

    virtual int Parse(const BYTE* data, int len) = 0;
    virtual HRESULT GetMediaType(CMediaType* mt) = 0;

    // biSize 40, the picture size, one plane of 24 bits, biSizeImage as GetBitmapSize
    // computes it; the rest 0. Returns biSizeImage.
    DWORD FillBitmapInfoHeader(BITMAPINFOHEADER* bih) const;
    // The whole structure: no rectangles, dwBitRate, AvgTimePerFrame from the frame rate
    // (0 when the rate is not a positive finite number), the bitmap header. Stores the
    // AvgTimePerFrame as m_rtFrameDuration and returns it.
    REFERENCE_TIME FillVideoInfoHeader(VIDEOINFOHEADER* vih);
    // As FillVideoInfoHeader, with the interlace flag and the picture aspect ratio: from
    // the sample aspect, else the picture aspect, else the picture size.
    REFERENCE_TIME FillVideoInfoHeader2(VIDEOINFOHEADER2* vih2);
    // Replaces the header bytes by source's content: the result of CBaseBuffer::Assign,
    // or E_POINTER for null.
    HRESULT SetHeader(const CBuffer* source);

    int m_nState;
    StreamInfo m_Info;
    REFERENCE_TIME m_rtFrameDuration;  // the AvgTimePerFrame of the last fill
    // The stream's parameter sets as Annex B bytes, start codes included.
    CBuffer m_Header;
};
