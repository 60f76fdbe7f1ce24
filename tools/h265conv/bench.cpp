// Both directions and a plain memcpy over the same bytes, in one run, so the ratios
// compare like with like on whatever machine runs it.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "h265conv/commands.h"
#include "h265conv/sinks.h"
#include "hevc/transcode/h265_box_to_nalu.h"
#include "hevc/transcode/h265_nalu_to_box.h"

namespace {

constexpr int kRounds = 5;
constexpr size_t kInputChunk = 1 << 20;  // a typical upstream sample is far smaller

using Clock = std::chrono::steady_clock;

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    uint8_t chunk[1 << 16];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof(chunk), f)) > 0)
        bytes->insert(bytes->end(), chunk, chunk + n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

template <typename F>
double BestSeconds(F run) {
    double best = 1e300;
    for (int i = 0; i < kRounds; ++i) {
        auto t0 = Clock::now();
        run();
        double s = std::chrono::duration<double>(Clock::now() - t0).count();
        if (s < best)
            best = s;
    }
    return best;
}

void FeedAnnexB(CH265NaluToBoxTranscoder* t, IMultiplexer* sink, const std::vector<uint8_t>& in) {
    t->Init(sink, 0);
    for (size_t pos = 0; pos < in.size(); pos += kInputChunk) {
        size_t n = std::min(kInputChunk, in.size() - pos);
        cMediaSampleContainer props;
        props.m_dwPictureType = kPictureTypeOther;
        t->Transcode(in.data() + pos, in.data() + pos + n, &props);
    }
    t->EndOfStream();
}

}  // namespace

int RunBench(const std::string& in) {
    std::vector<uint8_t> annexB;
    if (!ReadWholeFile(in, &annexB) || annexB.empty())
        return Fail("cannot read " + in);

    std::unique_ptr<CH265NaluToBoxTranscoder> toLp(new (std::nothrow) CH265NaluToBoxTranscoder());
    if (!toLp)
        return Fail("out of memory");

    // The length-prefixed input, made in memory from the same stream.
    MemorySink lpSamples;
    FeedAnnexB(toLp.get(), &lpSamples, annexB);
    if (lpSamples.samples.empty())
        return Fail(in + ": no H.265 picture found");
    uint64_t lpBytes = 0;
    for (const h265s::Sample& s : lpSamples.samples)
        lpBytes += s.data.size();

    CountingSink lpCount;
    double lpSeconds = BestSeconds([&] { FeedAnnexB(toLp.get(), &lpCount, annexB); });

    CH265BoxToNaluTranscoder toAnnexB;
    CountingSink abCount;
    double abSeconds = BestSeconds([&] {
        toAnnexB.Init(&abCount, 0);
        for (const h265s::Sample& s : lpSamples.samples) {
            cMediaSampleContainer props;
            props.m_dwFlags = (s.flags & h265s::kFlagSyncPoint) ? SAMPLE_FLAG_SYNCPOINT : 0;
            props.m_dwPictureType = props.m_dwFlags ? kPictureTypeI : kPictureTypeOther;
            toAnnexB.Transcode(s.data.data(), s.data.data() + s.data.size(), &props);
        }
        toAnnexB.EndOfStream();
    });

    // The transcoders write each sample into one reused block, so the fair floor is a
    // copy of the same bytes, piece by piece, into one reused block of the same size.
    std::vector<uint8_t> copy(kInputChunk);
    std::memset(copy.data(), 1, copy.size());  // fault the pages in before timing
    uint64_t checksum = 0;
    double copySeconds = BestSeconds([&] {
        for (size_t pos = 0; pos < annexB.size(); pos += kInputChunk) {
            size_t n = std::min(kInputChunk, annexB.size() - pos);
            std::memcpy(copy.data(), annexB.data() + pos, n);
            checksum += copy[n - 1];  // keeps the copy observable
        }
    });
    if (checksum == 1)
        std::fputc(' ', stderr);

    double lpRate = (double)annexB.size() / lpSeconds / 1e6;
    double abRate = (double)lpBytes / abSeconds / 1e6;
    double copyRate = (double)annexB.size() / copySeconds / 1e6;
    std::printf("to-lp %.1f\n", lpRate);
    std::printf("to-annexb %.1f\n", abRate);
    std::printf("memcpy %.1f\n", copyRate);
    std::printf("ratio to-lp/memcpy=%.3f to-annexb/memcpy=%.3f\n", lpRate / copyRate,
                abRate / copyRate);
    return 0;
}
