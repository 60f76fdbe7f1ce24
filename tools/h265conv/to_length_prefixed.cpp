/*
 * Turns a raw Annex B stream into a file of length-prefixed samples. The head of the input is
 * peeked at to build the record, which the writer needs when it opens. The input is then read from
 * its beginning in pieces sized by the chunk plan, and the transcoder passes finished units
 * through the sink to the writer. Read and write errors end the run at once, while dropped units
 * and a missing picture are judged after the end of the stream.
 */
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "fileio/input_file.h"
#include "fileio/same_file.h"
#include "h265conv/commands.h"
#include "h265conv/sinks.h"
#include "streams/picture_finder.h"
#include "streams/stream_record.h"
#include "hevc/transcode/h265_nalu_to_box.h"

int Fail(const std::string& message) {
    std::fprintf(stderr, "h265conv: %s\n", message.c_str());
    return 1;
}

int RunToLengthPrefixed(const std::string& in, const std::string& out, ChunkPlan plan,
                        REFERENCE_TIME duration) {
    if (toolfiles::IsSameFile(in, out))
        return Fail(in + " and " + out + " are the same file");
    toolfiles::InputFile input;
    std::string error;
    if (!input.Open(in, &error))
        return Fail(error);
    // The record comes from the stream's head, which stays in the input for the
    // conversion: a pipe is read once and loses nothing.
    StreamDescription stream;
    {
        // Scoped so that the head's buffer is freed before the conversion starts.
        std::vector<uint8_t> lead;
        if (!input.Peek(kMaxLeadBytes, &lead, &error))
            return Fail(error);
        // DescribeStream sees only bytes, not a path, so the input's name is added to its message
        // here.
        if (!DescribeStream(lead, &stream, &error))
            return Fail(in + ": " + error);
    }

    h265s::Writer writer;
    if (!writer.Open(out, "hev1", stream.record.data(), stream.record.size(), &error))
        return Fail(error);

    // With nothrow a failed allocation gives null, which becomes an ordinary error line instead of
    // an exception.
    std::unique_ptr<CH265NaluToBoxTranscoder> transcoder(new (std::nothrow)
                                                             CH265NaluToBoxTranscoder());
    if (!transcoder)
        return Fail("out of memory");
    SampleFileSink sink(&writer);
    transcoder->Init(&sink, duration);

    std::vector<uint8_t> chunk;
    for (;;) {
        if (!input.ReadPiece(plan.Next(), &chunk, &error))
            return Fail(error);
        // An empty piece after a successful read is the end of the input.
        if (chunk.empty())
            break;
        // A raw stream carries no sample properties: no times, no sync points.
        cMediaSampleContainer props;
        props.m_dwPictureType = kPictureTypeOther;
        // Pieces are cut without regard to unit boundaries: at 188 bytes, a picture of 1000 bytes
        // spans at least six. The transcoder therefore has to live across the whole loop. Write
        // failures are picked up from the sink, not from the return value.
        transcoder->Transcode(chunk.data(), chunk.data() + chunk.size(), &props);
        if (!sink.ok())
            return Fail(sink.error());
    }
    // The last picture has no following one to mark its end, so this call must come before the
    // sink's final check and the checks below.
    transcoder->EndOfStream();
    if (!sink.ok())
        return Fail(sink.error());
    // The sink knows nothing of dropped units, so they are asked for separately. Even one fails
    // the run, although the other pictures were written.
    if (transcoder->OversizeDrops() != 0) {
        const uint32_t n = transcoder->OversizeDrops();
        // The shift turns bytes into whole MiB: 8388608 >> 20 is 8.
        const std::string limit = std::to_string(kMaxPictureBytes >> 20) + " MiB";
        return Fail(in + ": " +
                    (n == 1 ? "a picture or unit larger than " + limit + " was dropped"
                            : std::to_string(n) + " pictures or units larger than " + limit +
                                  " were dropped"));
    }
    if (!sink.HoldsPicture())
        return Fail(in + ": " + kNoPictureMessage);
    // Closed only after every check: each failure above returns without calling Close.
    if (!writer.Close(&error))
        return Fail(error);
    return 0;
}
