// CMiniParserH265: the parameter-set scanner. It finds the VPS, SPS and PPS in Annex B
// data (H.265 B.2), parses them into its records and sums the stream up in a StreamInfo.
// Fixed size: its only heap memory is the records' arrays and the two buffers' blocks,
// so it can live on its user's stack.
#pragma once

#include "buffers/buffer.h"
#include "hevc/scan/mini_parser.h"
#include "hevc/syntax/h265_pps.h"
#include "hevc/syntax/h265_sps.h"
#include "hevc/syntax/h265_vps.h"
#include "platform/vt_platform.h"

// ParseParameterSets: the data ended before a VPS, an SPS and a PPS were all parsed.
constexpr int kScanIncomplete = 2;
// Parse: the parameter sets were found in this call (0), not found yet or found before
// (1), an incomplete run is held and more data is wanted (7).
constexpr int kScanFound = 0;
constexpr int kScanNotFound = 1;
constexpr int kScanMoreData = 7;
// Parse holds at most this many bytes between calls, in the accumulation buffer and in
// the header bytes each; beyond it the oldest are dropped. Parameter sets are a few
// hundred bytes: a stream that shows no full run of them within 1 MiB is not waited for
// without bound.
constexpr int kMaxHeldScanBytes = 1 << 20;

// The second base is the accumulation buffer of Parse.
class CMiniParserH265 : public CMiniParser, public CBuffer {
public:
    CMiniParserH265();
    ~CMiniParserH265() override;

    // 0 once a VPS, an SPS and a PPS have been parsed (info filled by FillStreamInfo);
    // 2 when the data ends first; a negative result (a parser's, or FillStreamInfo's) as
    // soon as one fails. Each kind's record holds the last set of that kind parsed.
    int ParseParameterSets(StreamInfo* info, const BYTE* data, int len);
    // The stream information from the records: 0, or kH265ParseRefused (info cleared)
    // when the conformance window leaves no picture or the size does not fit an int.
    int FillStreamInfo(StreamInfo* info) const;

    // Feeds a piece of an Annex B stream: kScanFound, kScanNotFound, kScanMoreData, or
    // a buffer operation's failure.
    int Parse(const BYTE* data, int len) override;
    // MEDIATYPE_Video, subtype H265, FORMAT_VideoInfo with the header bytes behind the
    // VIDEOINFOHEADER: S_OK, or E_OUTOFMEMORY (mt then partly set).
    HRESULT GetMediaType(CMediaType* mt) override;

    // One parameter-set payload, from the first byte after its NAL unit header, into the
    // scanner's record of that kind: the parser's result.
    int ParseVpsRbsp(const BYTE* data, int len);
    int ParseSpsRbsp(const BYTE* data, int len);
    int ParsePpsRbsp(const BYTE* data, int len);

    H265VpsRecord m_Vps;
    H265SpsRecord m_Sps;
    H265PpsRecord m_Pps;
};
