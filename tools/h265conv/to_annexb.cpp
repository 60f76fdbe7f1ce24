/*
 * Turns a file of length-prefixed samples into an Annex B byte stream. The reader yields one
 * sample at a time, the transcoder rewrites it, and the sink appends the result to the output
 * file. The parameter sets from the file's record are handed over before the first sample.
 * Problems with the content are judged after the last sample, and the output is committed only
 * when all checks have passed.
 */
#include <cstdio>
#include <memory>
#include <new>

#include "fileio/output_file.h"
#include "fileio/same_file.h"
#include "h265conv/commands.h"
#include "h265conv/sinks.h"
#include "hevc/transcode/h265_box_to_nalu.h"
#include "streams/picture_finder.h"
#include "streams/sample_check.h"
#include "streams/stream_record.h"

int RunToAnnexB(const std::string& in, const std::string& out) {
    // Compared before either file is opened, because the input is still being read while the
    // output is written.
    if (toolfiles::IsSameFile(in, out))
        return Fail(in + " and " + out + " are the same file");
    h265s::Reader reader;
    std::string error;
    if (!reader.Open(in, &error))
        return Fail(error);

    // The record as the filter takes it: without one, the length fields' size is unknown.
    std::vector<uint8_t> parameterSets;
    if (!ReadRecordParameterSets(reader.hvcc(), &parameterSets, &error))
        return Fail(in + ": " + error);

    toolfiles::OutputFile output;
    if (!output.Open(out, &error))
        return Fail(error);
    AnnexBFileSink sink(&output);
    CH265BoxToNaluTranscoder transcoder;
    transcoder.Init(&sink, 0);
    transcoder.SetSequenceHeader(parameterSets.data(), static_cast<LONG>(parameterSets.size()));

    // Counted from the transcoder's answers, not from the output: an empty sample gives no
    // output and is no fault.
    size_t malformed = 0;
    h265s::Sample sample;  // one buffer for every sample: memory is bounded by the largest
    h265s::ReadResult read;
    // The loop ends on an error as well as at the end of the file, so read is tested again below.
    while ((read = reader.Next(&sample, &error)) == h265s::ReadResult::kSample) {
        cMediaSampleContainer props;
        bool sync = (sample.flags & h265s::kFlagSyncPoint) != 0;
        if (sync)
            props.m_dwFlags |= SAMPLE_FLAG_SYNCPOINT;
        if (sample.flags & h265s::kFlagDiscontinuity)
            props.m_dwFlags |= SAMPLE_FLAG_DISCONTINUITY;
        if (sample.flags & h265s::kFlagTimesValid)
            props.m_dwFlags |= SAMPLE_FLAG_TIMEVALID;
        props.m_dwPictureType = sync ? kPictureTypeI : kPictureTypeOther;
        props.m_tStart = sample.start;
        props.m_tStop = sample.stop;
        // Has to precede Transcode for the same sample, since it announces the sample about to be
        // passed in.
        if (sync)
            transcoder.OnSyncPoint();
        const BYTE* data = sample.data.data();
        // A malformed sample does not stop the run. The rest is still read, so that the message
        // can give the number of bad samples beside the total.
        if (transcoder.Transcode(data, data + sample.data.size(), &props) == kTranscodeFailed)
            ++malformed;
        if (!sink.ok())
            return Fail(out + ": write error");
    }
    if (read == h265s::ReadResult::kError)
        return Fail(error);
    if (reader.index() == 0)
        return Fail(in + ": no samples");
    // The transcoder may still hand units to the sink here, hence the second look at the sink.
    transcoder.EndOfStream();
    if (!sink.ok())
        return Fail(out + ": write error");
    if (malformed != 0)
        return Fail(in + ": " + MalformedSamplesMessage(malformed, reader.index()));
    if (!sink.HoldsPicture())
        return Fail(in + ": " + kNoPictureMessage);
    // Last on purpose: with one malformed sample in 100, the run has already returned 1 and Commit
    // is not called.
    if (!output.Commit(&error))
        return Fail(error);
    return 0;
}
