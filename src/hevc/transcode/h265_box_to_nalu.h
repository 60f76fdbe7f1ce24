// Length-prefixed (hvc1, hev1) to Annex B: one output sample per input sample, the
// stored parameter sets in front of the first sample and of every sync-point sample
// that does not carry a VPS, an SPS and a PPS of its own.
#pragma once

#include "hevc/transcode/cbuffer.h"
#include "hevc/transcode/cbuffer_nalu.h"
#include "hevc/transcode/h26x_transcoder.h"

constexpr int32_t kBoxToNaluOutputCapacity = 65536;
constexpr int32_t kSequenceHeaderCapacity = 1024;

// True when the length-prefixed units in [begin, end) include a VPS, an SPS and a PPS
// (H.265 Table 7-1: nal_unit_type 32, 33, 34). A unit's type counts before its length is
// checked; a length that runs past end ends the search with false.
bool ContainsParameterSets(const BYTE* begin, const BYTE* end);

// The end of the last whole unit in the length-prefixed [begin, end) that is not empty;
// begin when there is none. What lies behind it cannot be delivered: 1 to 4 stray bytes,
// a length field that runs past end with everything behind it, or empty units (bare
// length fields) before either.
const BYTE* EndOfWholeUnits(const BYTE* begin, const BYTE* end);

// Input NAL length fields are always 4 bytes.
class CH265BoxToNaluTranscoder : public IH26xTranscoder {
public:
    CH265BoxToNaluTranscoder();

    int32_t Init(IMultiplexer* sink, REFERENCE_TIME duration) override;
    // Appends the Annex B units in data to the stored parameter sets, each as a 4-byte
    // length and the unit. Bytes before the first start code are ignored. Answers
    // kTranscodeNothing, storing nothing, for null data, 8 bytes or fewer, or data
    // without a start code.
    int32_t SetSequenceHeader(const BYTE* data, LONG length) override;
    // One output sample with the caller's properties (zero when props is null): the
    // sample's whole units, behind the stored sets when they are due and those units do
    // not carry a VPS, an SPS and a PPS. kTranscodeFailed when the sample was dropped (it
    // holds no whole unit, or its bytes could not be stored) and when a broken tail
    // followed its last whole unit (1 to 4 stray bytes, or a length field running past
    // the sample, with everything behind it): the whole units then go out without it.
    int32_t Transcode(const BYTE* begin, const BYTE* end, cMediaSampleContainer* props) override;
    int32_t EndOfStream() override;
    // Also discards the stored parameter sets.
    void Reset() override;
    // Reset, then SetSequenceHeader with the new sets: they lead the next sample and every
    // sync-point sample after it that does not carry its own. Answers SetSequenceHeader's
    // result.
    int32_t ChangeFormat(REFERENCE_TIME duration, const BYTE* sets, LONG length) override;
    void OnSyncPoint() override;

private:
    cH265NaluBuffer m_Output;
    cBuffer m_SequenceHeader;    // length-prefixed units; never delivered
    bool m_bHeaderSent = false;  // false: the stored sets are due before the next sample
};
