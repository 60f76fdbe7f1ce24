// CH265NaluToBoxTranscoder on the committed clips: its samples against those of ffmpeg's
// MP4 muxer (the clip's hev1 sample file), and the same output however the input is cut.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/test_files.h"
#include "h265s/h265s_file.h"
#include "hevc/transcode/h265_nalu_to_box.h"
#include "hevc/transcode/transcode_test_support.h"

namespace {

using namespace hevc_test;

struct Clip {
    std::string name;
    Bytes stream;
    h265s::File hev1;
};

std::vector<Clip> LoadClips() {
    std::vector<Clip> clips;
    for (const std::string& name : vt_test::ClipNames()) {
        Clip c;
        c.name = name;
        bool ok = false;
        c.stream = vt_test::ReadClipFile(name, ".h265", &ok);
        EXPECT_TRUE(ok) << name;
        std::string error;
        EXPECT_TRUE(h265s::ReadSampleFile(vt_test::ClipPath(name, ".hev1.h265s"), &c.hev1, &error))
            << error;
        clips.push_back(std::move(c));
    }
    return clips;
}

const std::vector<Clip>& Clips() {
    static const std::vector<Clip> clips = LoadClips();
    return clips;
}

// ffmpeg's H.265 parser cuts access units at the three-byte start code 00 00 01, so the
// zero_byte of a four-byte start code (H.265 B.2) stays at the end of the previous
// sample's last NAL unit. That byte belongs to the byte stream, and the last byte of a NAL
// unit is never 0 (H.265 7.4.2); we leave it out. This is the one difference allowed:
// the sample with trailing zero bytes taken off its units. Answers how many were taken.
size_t WithoutTrailingZeros(const Bytes& sample, Bytes* out) {
    std::vector<Unit> units;
    EXPECT_TRUE(SplitLengthPrefixed(sample, 4, &units));
    out->clear();
    size_t removed = 0;
    for (const Unit& u : units) {
        size_t n = u.size;
        while (n > 2 && sample[u.offset + n - 1] == 0)
            --n;
        removed += u.size - n;
        out->insert(out->end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
        out->insert(out->end(), sample.begin() + u.offset, sample.begin() + u.offset + n);
    }
    return removed;
}

std::vector<Packet> Transcoded(const Bytes& stream, const std::vector<size_t>& pieces,
                               REFERENCE_TIME duration) {
    RecordingSink sink;
    Owned<CH265NaluToBoxTranscoder> t;
    t->Init(&sink, duration);
    FeedPieces(t.get(), stream, pieces);
    return sink.packets;
}

TEST(NaluToBoxClips, ClipsArePresent) {
    ASSERT_FALSE(Clips().empty());
    for (const Clip& c : Clips()) {
        EXPECT_FALSE(c.stream.empty()) << c.name;
        EXPECT_FALSE(c.hev1.samples.empty()) << c.name;
    }
}

// Every picture is one sample, equal byte for byte to ffmpeg's (but for the byte above), with the
// same sync samples: ffmpeg marks exactly the IRAP pictures as key frames (H.265 3.73), and so do
// we. No clip ends in units that follow no picture, so there is no extra end-of-stream sample.
// Times are ours, not the file's: the input carries none, so the clock spaces the pictures
// a frame duration apart in decoding order.
TEST(NaluToBoxClips, SamplesMatchFfmpegHev1) {
    struct Case {
        const char* name;
        REFERENCE_TIME duration;
        REFERENCE_TIME spacing;
    };
    const Case kCases[] = {
        {"duration 400000 from the format", 400000, 400000},
        {"no duration: the default 333333", 0, 333333},
    };
    for (const Case& k : kCases) {
        for (const Clip& c : Clips()) {
            SCOPED_TRACE(std::string(k.name) + ", clip " + c.name);
            const std::vector<Packet> out = Transcoded(c.stream, {c.stream.size()}, k.duration);
            ASSERT_EQ(out.size(), c.hev1.samples.size());
            for (size_t i = 0; i < out.size(); ++i) {
                SCOPED_TRACE("sample " + std::to_string(i));
                const h265s::Sample& want = c.hev1.samples[i];
                Bytes wantData;
                const size_t zeros = WithoutTrailingZeros(want.data, &wantData);
                EXPECT_LE(zeros, 1u);  // only ever that one zero_byte
                EXPECT_EQ(out[i].data, wantData);
                const bool sync = (want.flags & h265s::kFlagSyncPoint) != 0;
                EXPECT_EQ(out[i].pictureType == kPictureTypeI, sync);
                EXPECT_EQ(out[i].start, REFERENCE_TIME(i) * k.spacing);
                EXPECT_EQ(out[i].stop, REFERENCE_TIME(i + 1) * k.spacing);
                EXPECT_EQ(out[i].flags, SAMPLE_FLAG_TIMEVALID);
                EXPECT_EQ(out[i].length2, LONG(out[i].data.size()));
                EXPECT_EQ(out[i].length3, LONG(out[i].data.size()));
            }
        }
    }
}

// Cuts that land inside start codes, NAL unit headers and slice-header prefixes, at every
// unit of the clip.
std::vector<size_t> CutsInside(const Bytes& stream, int from, int to) {
    std::vector<size_t> cuts;
    for (size_t end : StartCodeEnds(stream)) {
        for (int d = from; d <= to; ++d) {
            if (end + d > 0)
                cuts.push_back(end + d);
        }
    }
    return cuts;
}

TEST(NaluToBoxClips, OutputDoesNotDependOnHowTheInputIsCut) {
    for (const Clip& c : Clips()) {
        const std::vector<Packet> whole = Transcoded(c.stream, {c.stream.size()}, 0);
        ASSERT_FALSE(whole.empty()) << c.name;
        struct Plan {
            std::string name;
            std::vector<size_t> pieces;
        };
        const size_t n = c.stream.size();
        const std::vector<Plan> plans = {
            {"pieces of 1 byte", FixedPieces(n, 1)},
            {"pieces of 2 bytes", FixedPieces(n, 2)},
            {"pieces of 3 bytes", FixedPieces(n, 3)},
            {"pieces of 7 bytes", FixedPieces(n, 7)},
            {"random pieces up to 40 bytes, seed 1", RandomPieces(n, 40, 1)},
            {"random pieces up to 1000 bytes, seed 2", RandomPieces(n, 1000, 2)},
            {"random pieces up to 5 bytes, seed 3", RandomPieces(n, 5, 3)},
            // The start code's 01 is at end - 1; its zeros before it.
            {"cut inside every start code", PiecesCutAt(n, CutsInside(c.stream, -3, -1))},
            {"cut inside every NAL unit header", PiecesCutAt(n, CutsInside(c.stream, 1, 1))},
            {"cut inside every slice prefix", PiecesCutAt(n, CutsInside(c.stream, 3, 6))},
        };
        for (const Plan& p : plans) {
            SCOPED_TRACE(c.name + ", " + p.name);
            const std::vector<Packet> cut = Transcoded(c.stream, p.pieces, 0);
            ASSERT_EQ(cut.size(), whole.size());
            for (size_t i = 0; i < cut.size(); ++i) {
                EXPECT_EQ(cut[i], whole[i]) << "packet " << i;
            }
        }
    }
}

}  // namespace
