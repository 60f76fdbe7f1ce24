// Annex B to length-prefixed (hev1): one output sample per picture, every NAL unit behind
// a 4-byte big-endian length; parameter sets, delimiters, SEI and the units of the
// unspecified types 48 to 63 stay in the stream.
#pragma once

#include "hevc/syntax/h265_parameter_sets.h"
#include "hevc/transcode/cbuffer_box.h"
#include "hevc/transcode/cbuffer_header.h"
#include "hevc/transcode/cbuffer_picture.h"
#include "hevc/transcode/frame_clock.h"
#include "hevc/transcode/h26x_transcoder.h"

constexpr int32_t kExtraBufferCapacity = 5120;
// A picture, or a non-VCL unit, larger than this is dropped. Far above any real one: a
// level 6.2 picture (H.265 Table A.8, MaxLumaPs 35651584) at 4:4:4 16 bits is 214 MB
// uncompressed.
constexpr int64_t kMaxPictureBytes = int64_t{256} << 20;

// A byte-driven state machine: input samples may cut the stream anywhere, and its state
// lives across calls. Large (the SPS record); allocate it once per stream.
class CH265NaluToBoxTranscoder : public IH26xTranscoder {
public:
    CH265NaluToBoxTranscoder();

    // Reset, the parameter sets cleared, the sink for all four buffers, the frame duration.
    int32_t Init(IMultiplexer* sink, REFERENCE_TIME duration) override;
    // Nothing: the parameter sets travel in the stream.
    int32_t SetSequenceHeader(const BYTE* data, LONG length) override;
    // Runs the state machine over [begin, end). The first picture that starts in this
    // sample takes props (its times, or the clock's, which are written back), after which
    // props is zeroed. A null props counts as a zero record. Always kTranscodeNothing.
    int32_t Transcode(const BYTE* begin, const BYTE* end, cMediaSampleContainer* props) override;
    // Delivers the picture being assembled, then the units that no picture followed as
    // one more sample with picture type 0 and no times.
    int32_t EndOfStream() override;
    // Drops the open unit, the picture being assembled and the units waiting for a
    // picture, and seeks the next start code. Keeps the parameter sets and the duration.
    void Reset() override;
    // As Reset, and the parameter sets of the old format are forgotten (the new ones come
    // in the stream); the clock keeps its place and takes the new duration. sets are not
    // read. Always kTranscodeDone.
    int32_t ChangeFormat(REFERENCE_TIME duration, const BYTE* sets, LONG length) override;
    void OnSyncPoint() override {}
    // Pictures and units dropped since Init for being larger than kMaxPictureBytes.
    uint32_t OversizeDrops() const { return m_nOversizeDrops; }

private:
    enum State : int32_t { kSeek = 1, kNalHeader = 2, kSlicePrefix = 3, kCopy = 4 };

    void CommitNonVclNals();
    void ParseHeader();
    // Clears the parameter-set records and the SPS they were last parsed from.
    void ForgetParameterSets();
    void CommitUnit(cH265BoxBuffer* unit);
    void BeginUnit();
    // prefixBytes: how many of the five prefix bytes belong to the slice segment (fewer
    // when its unit is shorter).
    void BeginSlice(cMediaSampleContainer* props, int32_t prefixBytes);
    void AppendToTarget(const BYTE* data, int64_t count);
    enum class CopyOutcome { kNoRoom, kStartCodeFound, kRangeUsedUp };
    // Copies the bytes up to the next start code, or to end, into m_pTarget's open unit.
    CopyOutcome CopyToStartCodeInPlace(const BYTE** cur, const BYTE* end);
    void DropPicture();

    int32_t m_nState = kSeek;
    uint32_t m_dwShift;  // the last bytes scanned in states 1 and 4
    BYTE m_NalHeader[kNalUnitHeaderBytes] = {};
    int32_t m_cbNalHeader = 0;  // bytes of m_NalHeader taken so far
    H265VpsRecord m_Vps;
    H265SpsRecord m_Sps;
    // The bytes m_Sps was parsed from, from the unit's header on; empty when unknown.
    cBuffer m_SpsSource;
    H265PpsRecord m_Pps;
    H265SliceHeaderInfo m_SliceInfo;
    int32_t m_cbToCollect = 0;  // slice-header bytes still to take in state 3
    BYTE m_Prefix[kSlicePrefixBytes] = {};
    cH265BoxBuffer* m_pTarget = nullptr;  // whose open unit takes the bytes being copied
    cHeaderBuffer m_Header;               // the VPS, SPS or PPS being collected
    cH265BoxBuffer m_Extra;               // any other non-VCL unit that is kept
    cPictureBuffer m_Picture;             // the picture being assembled, with its properties
    cPictureBuffer m_Pending;  // finished units waiting for the next slice; no properties
    CFrameClock m_Clock;
    bool m_bDroppingPicture = false;  // the picture went over kMaxPictureBytes
    uint32_t m_nOversizeDrops = 0;
};
