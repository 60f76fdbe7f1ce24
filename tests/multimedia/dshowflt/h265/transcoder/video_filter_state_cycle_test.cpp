// CVideoFilter through repeated state changes in Wine's filter graph, in both
// directions and in pass-through: clean runs, runs with a seek back and a seek forward
// in the middle, a run stopped while a delivery waits, then a clean run again. Every
// run's output is held against ffmpeg's samples, a clean run after the others gives
// the first run's bytes, and no object is left over from a run.
#include "video_filter_graph_fixture.h"

#include <gtest/gtest.h>
#include <uuids.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace transcoder_test;

// What one kind of stream gives.
struct CycleCase {
    const char* name;
    CMediaType input;
    GUID output;
    std::vector<SampleSpec> samples;
    OutputForm form;
    // The output when the stream starts at sample `from` (0 for a whole run), one
    // sample per input sample.
    std::function<std::vector<ExpectedSample>(size_t from)> from;
    // Output samples a flush takes away: the Annex B direction holds the last picture
    // until the next one begins.
    size_t lostAtFlush;
};

// ffmpeg's hev1 samples as one Annex B access unit each, with the file's times and
// sync points.
std::vector<SampleSpec> AccessUnits(const h265s::File& hev1) {
    std::vector<SampleSpec> samples = FileSamples(hev1);
    for (SampleSpec& s : samples)
        s.bytes = AnnexB(SampleUnits(s.bytes));
    return samples;
}

std::vector<ExpectedSample> Tail(std::vector<ExpectedSample> all, size_t from) {
    all.erase(all.begin(), all.begin() + static_cast<long>(from));
    return all;
}

std::vector<CycleCase> Cases() {
    const Clip clip = LoadClip("main_idr");
    const h265s::File hev1 = LoadSampleFile("main_idr", ".hev1.h265s");
    const h265s::File hvc1 = LoadSampleFile("main_idr", ".hvc1.h265s");
    const std::vector<SampleSpec> units = AccessUnits(hev1);

    // Timed input: each picture keeps the times of the sample its first slice came in.
    std::vector<ExpectedSample> toHev1 = Hev1Expected(hev1);
    for (size_t i = 0; i < toHev1.size(); ++i) {
        toHev1[i].start = units[i].start;
        toHev1[i].stop = units[i].stop;
    }
    std::vector<ExpectedSample> same;
    for (const SampleSpec& s : units)
        same.push_back({s.bytes, s.sync, s.start, s.stop});

    return {
        {"Annex B to hev1", AnnexBType(clip), MEDIASUBTYPE_hev1, units, OutputForm::kLengthPrefixed,
         [toHev1](size_t from) { return Tail(toHev1, from); }, 1},
        {"hvc1 to Annex B", RecordType(hvc1.hvcc), MEDIASUBTYPE_h265, FileSamples(hvc1),
         OutputForm::kAnnexB, [hvc1](size_t from) { return AnnexBExpected(hvc1, from); }, 0},
        {"pass-through", AnnexBType(clip), MEDIASUBTYPE_h265, units, OutputForm::kLengthPrefixed,
         [same](size_t from) { return Tail(same, from); }, 0},
    };
}

// The output of a run that seeks from before sample `at` to sample `to`.
std::vector<ExpectedSample> WithSeek(const CycleCase& c, size_t at, size_t to) {
    std::vector<ExpectedSample> out = c.from(0);
    out.resize(at - c.lostAtFlush);
    const std::vector<ExpectedSample> rest = c.from(to);
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

bool SameOutput(const std::vector<ReceivedSample>& a, const std::vector<ReceivedSample>& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].bytes != b[i].bytes || a[i].sync != b[i].sync || a[i].start != b[i].start ||
            a[i].stop != b[i].stop || a[i].timeResult != b[i].timeResult ||
            a[i].discontinuity != b[i].discontinuity) {
            return false;
        }
    }
    return true;
}

using VideoFilterStateCycleTest = VideoFilterGraphTest;

TEST_F(VideoFilterStateCycleTest, EveryRestartGivesTheOutputOfACleanRun) {
    for (const CycleCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.samples.empty());
        // Keyframes to seek to: one before the middle and one after it.
        std::vector<size_t> syncs;
        for (size_t i = 1; i < c.samples.size(); ++i) {
            if (c.samples[i].sync)
                syncs.push_back(i);
        }
        ASSERT_GE(syncs.size(), 2u);
        struct Round {
            const char* name;
            size_t seekAt;  // SIZE_MAX: no seek
            size_t seekTo;
            // Stopped while a delivery waits for the output buffer that the sink holds.
            bool stopMidStream;
        };
        const Round kRounds[] = {
            {"clean run", SIZE_MAX, 0, false},
            {"seek back", syncs[0] + 4, syncs[0], false},
            {"stopped mid-stream", SIZE_MAX, 0, true},
            {"seek forward", syncs[0] - 4, syncs[1], false},
            {"clean run again", SIZE_MAX, 0, false},
        };

        Connect(c.input, c.output, c.samples);
        std::vector<ReceivedSample> first;
        LONG objectsAfterFirst = 0;
        for (const Round& r : kRounds) {
            SCOPED_TRACE(r.name);
            m_source->Pin()->m_seekAt = r.seekAt;
            m_source->Pin()->m_seekTo = r.seekTo;
            std::vector<ExpectedSample> expected = c.from(0);
            if (r.stopMidStream) {
                m_sink->SetHold(true);
                ASSERT_TRUE(SUCCEEDED(m_control->Run()));
                ASSERT_EQ(WAIT_OBJECT_0,
                          WaitForSingleObject(m_sink->FirstSampleEvent(), kFirstSampleWaitMs));
                ASSERT_TRUE(SUCCEEDED(m_control->Stop()));
                m_sink->SetHold(false);
                // What came before the stop is the start of a clean run.
                ASSERT_LT(m_sink->Received().size(), expected.size());
                expected.resize(m_sink->Received().size());
            } else {
                ASSERT_NO_FATAL_FAILURE(CycleThroughStates());
            }
            const std::vector<ReceivedSample> got = m_sink->Received();
            if (r.seekAt == SIZE_MAX) {
                ExpectSamples(expected, got, c.form);
            } else {
                ExpectSamples(WithSeek(c, r.seekAt, r.seekTo), got, c.form);
            }
            if (first.empty()) {
                first = got;
                objectsAfterFirst = CUnknown::ObjectsActive();
            } else {
                EXPECT_EQ(objectsAfterFirst, CUnknown::ObjectsActive()) << "left over from a run";
                if (r.seekAt == SIZE_MAX && !r.stopMidStream) {
                    EXPECT_TRUE(SameOutput(first, got)) << "not the first run's output";
                }
            }
        }
        m_source->Pin()->m_seekAt = SIZE_MAX;
        DisconnectAll();
    }
}

}  // namespace
