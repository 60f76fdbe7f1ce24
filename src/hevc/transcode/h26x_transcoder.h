// The interface through which the filter drives either transcoder.
#pragma once

#include "hevc/transcode/h26x_transcoder_result.h"
#include "hevc/transcode/media_sample_container.h"
#include "hevc/transcode/multiplexer.h"
#include "platform/vt_platform.h"

// Results are kTranscodeDone, kTranscodeNothing or kTranscodeFailed. Every operation runs
// on the caller's thread and takes no lock.
class IH26xTranscoder {
public:
    // sink is not owned. duration: the input's frame duration (100 ns units), or 0.
    virtual int32_t Init(IMultiplexer* sink, REFERENCE_TIME duration) = 0;
    // The parameter sets of the input format block in Annex B form.
    virtual int32_t SetSequenceHeader(const BYTE* data, LONG length) = 0;
    // The bytes [begin, end) of one input sample with its properties, which the
    // transcoder may modify; props may be null.
    virtual int32_t Transcode(const BYTE* begin, const BYTE* end, cMediaSampleContainer* props) = 0;
    // Delivers what the transcoder holds.
    virtual int32_t EndOfStream() = 0;
    virtual void Reset() = 0;
    // The input's format changes with the next sample; the caller has had what the old
    // format left delivered (EndOfStream). The stream goes on in the new format: its frame
    // duration (0 when it gives none) and the parameter sets of its format block in Annex B
    // form (null or empty for none) replace the old ones, and times go on from where the
    // old format left them.
    virtual int32_t ChangeFormat(REFERENCE_TIME duration, const BYTE* sets, LONG length) = 0;
    // Called before Transcode for an input sample that is a sync point.
    virtual void OnSyncPoint() = 0;

    // Releases every buffer and parameter-set record the transcoder owns.
    virtual ~IH26xTranscoder() = default;
};
