#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "h265conv/commands.h"
#include "h265conv/sinks.h"
#include "h265conv/stream_record.h"
#include "hevc/transcode/h265_nalu_to_box.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

int Fail(const std::string& message) {
    std::fprintf(stderr, "h265conv: %s\n", message.c_str());
    return 1;
}

int RunToLengthPrefixed(const std::string& in, const std::string& out, ChunkPlan plan,
                        REFERENCE_TIME duration) {
    std::vector<uint8_t> record;
    std::string error;
    if (!BuildStreamRecord(in, &record, &error))
        return Fail(in + ": " + error);

    std::unique_ptr<std::FILE, FileCloser> input(std::fopen(in.c_str(), "rb"));
    if (!input)
        return Fail("cannot open " + in);
    h265s::Writer writer;
    if (!writer.Open(out, "hev1", record.data(), record.size(), &error))
        return Fail(error);

    std::unique_ptr<CH265NaluToBoxTranscoder> transcoder(new (std::nothrow)
                                                             CH265NaluToBoxTranscoder());
    if (!transcoder)
        return Fail("out of memory");
    SampleFileSink sink(&writer);
    transcoder->Init(&sink, duration);

    std::vector<uint8_t> chunk;
    for (;;) {
        size_t want = plan.Next();
        if (chunk.size() < want)
            chunk.resize(want);
        size_t got = std::fread(chunk.data(), 1, want, input.get());
        if (got == 0)
            break;
        // A raw stream carries no sample properties: no times, no sync points.
        cMediaSampleContainer props;
        props.m_dwPictureType = kPictureTypeOther;
        transcoder->Transcode(chunk.data(), chunk.data() + got, &props);
        if (!sink.ok())
            return Fail(sink.error());
    }
    if (std::ferror(input.get()))
        return Fail("cannot read " + in);
    transcoder->EndOfStream();
    if (!sink.ok())
        return Fail(sink.error());
    if (!writer.Close(&error))
        return Fail(error);
    if (sink.samples() == 0)
        return Fail(in + ": no H.265 picture found");
    return 0;
}
