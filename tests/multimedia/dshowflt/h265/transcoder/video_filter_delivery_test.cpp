// What CVideoFilter delivers, and answers upstream, at the edges of its output buffer and
// of the downstream filter's patience: the buffer's size, pictures larger than a picture
// of the format, a sink that stops taking samples, and an output type that differs from
// the input's only in its format block. In Wine's filter graph, against ffmpeg's samples.
#include "video_filter_graph_fixture.h"

#include <gtest/gtest.h>
#include <uuids.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/test_files.h"

namespace {

using namespace transcoder_test;

constexpr DWORD kQuietMs = 300;

// The output allocator's buffers are the largest of twice a 24-bit RGB picture of the
// output format (capped at 64 MiB), 4/3 of the input allocator's buffer (rounded up) with
// the parameter sets that the length-prefixed direction puts in front of a sample, and a
// floor: 1 MiB, or 16 MiB when the format names no picture size. There are at least two
// of them, or as many as downstream asks for when that is more.
TEST_F(VideoFilterGraphTest, TheOutputBufferHoldsTheLargestUnitItCanBeSent) {
    const Clip clip = LoadClip("main_idr");
    LONG sets = 0;  // each of the record's units behind a four-byte start code
    for (const Bytes& u : RecordUnits(clip.ffmpegHvc1))
        sets += 4 + static_cast<LONG>(u.size());
    constexpr LONG kMiB = 1 << 20;
    struct Case {
        const char* name;
        bool annexB;
        LONG width, height, inputBuffer, buffersAsked, outputBuffer, outputBuffers;
    };
    const Case kCases[] = {
        {"176 x 144: the floor under a small picture", true, 176, 144, 1000, 0, kMiB, 2},
        // 1920 x 3 bytes = 5760 a row: 2 x 5760 x 1080.
        {"1920 x 1080: the picture", true, 1920, 1080, 1000, 0, 12441600, 2},
        {"a negative height counts by its size", true, 1920, -1080, 1000, 0, 12441600, 2},
        {"2 x 2: 4/3 of a large input buffer", true, 2, 2, 3 * kMiB, 0, 4 * kMiB, 2},
        // 3000001 / 3 = 1000000.33
        {"4/3 rounds up", true, 2, 2, 3000001, 0, 4000002, 2},
        {"0 x 0: the floor without a picture size", true, 0, 0, 100, 0, 16 * kMiB, 2},
        {"0 x 0: an input buffer above that floor", true, 0, 0, 15 * kMiB, 0, 20 * kMiB, 2},
        {"hvc1: 4/3 of the input buffer and the record's parameter sets", false, 2, 2, 3 * kMiB, 0,
         4 * kMiB + sets, 2},
        {"a huge picture is capped at 64 MiB", true, 100000, 100000, 1000, 0, 64 * kMiB, 2},
        {"downstream asks for fewer buffers", true, 176, 144, 1000, 1, kMiB, 2},
        {"downstream asks for more buffers", true, 176, 144, 1000, 5, kMiB, 5},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CMediaType input = c.annexB ? AnnexBType(clip) : RecordType(clip.ffmpegHvc1);
        SetPictureSize(&input, c.width, c.height);
        SampleSpec largest = {};
        largest.bytes.resize(static_cast<size_t>(c.inputBuffer));
        m_sink->Pin()->m_buffersAsked = c.buffersAsked;
        Connect(input, c.annexB ? MEDIASUBTYPE_hev1 : MEDIASUBTYPE_h265, {largest});
        VtComPtr<IMemInputPin> sinkIn;
        ASSERT_EQ(S_OK, SinkIn()->QueryInterface(IID_IMemInputPin, sinkIn.OutVoid()));
        VtComPtr<IMemAllocator> allocator;
        ASSERT_EQ(S_OK, sinkIn->GetAllocator(allocator.Out()));
        ALLOCATOR_PROPERTIES props = {};
        ASSERT_EQ(S_OK, allocator->GetProperties(&props));
        EXPECT_EQ(c.outputBuffers, props.cBuffers);
        EXPECT_EQ(c.outputBuffer, props.cbBuffer);
        m_sink->Pin()->m_buffersAsked = 0;
        DisconnectAll();
    }
}

// Twice a 24-bit RGB picture of 16 x 16 is 1536 bytes; the clip's first IDR sample, with
// x265's info SEI, is 2523. Sized by the input's samples, the buffer loses nothing.
TEST_F(VideoFilterGraphTest, AnIdrSampleLargerThanThePictureFigureGetsThrough) {
    Clip clip;  // not in the manifest
    bool read = false;
    clip.stream = vt_test::ReadClipFile("info_sei_16x16", ".h265", &read);
    ASSERT_TRUE(read);
    const h265s::File hev1 = LoadSampleFile("info_sei_16x16", ".hev1.h265s");
    const h265s::File hvc1 = LoadSampleFile("info_sei_16x16", ".hvc1.h265s");
    ASSERT_GT(hev1.samples.at(0).data.size(), 1536u);
    {
        SCOPED_TRACE("Annex B to hev1");
        CMediaType input = AnnexBType(clip);
        SetPictureSize(&input, 16, 16);
        Connect(input, MEDIASUBTYPE_hev1, AccessUnits(hev1));
        RunToCompletion();
        ExpectSamples(Hev1Expected(hev1), m_sink->Received(), OutputForm::kLengthPrefixed);
        DisconnectAll();
    }
    {
        SCOPED_TRACE("hvc1 to Annex B");
        CMediaType input = RecordType(hvc1.hvcc);
        SetPictureSize(&input, 16, 16);
        Connect(input, MEDIASUBTYPE_h265, FileSamples(hvc1));
        RunToCompletion();
        ExpectSamples(AnnexBExpected(hvc1, 0), m_sink->Received(), OutputForm::kAnnexB);
    }
}

// A 0 x 0 format block gives no picture figure; the input's samples still size the buffer.
TEST_F(VideoFilterGraphTest, AZeroSizedFormatBlockLosesNoPicture) {
    const Clip clip = LoadClip("main_idr");
    const h265s::File hev1 = LoadSampleFile("main_idr", ".hev1.h265s");
    CMediaType input = AnnexBType(clip);
    SetPictureSize(&input, 0, 0);
    Connect(input, MEDIASUBTYPE_hev1, AccessUnits(hev1));
    RunToCompletion();
    ExpectSamples(Hev1Expected(hev1), m_sink->Received(), OutputForm::kLengthPrefixed);
}

// An output type with the input's subtype passes the stream through whatever its format
// block says; here it differs only in AvgTimePerFrame (byte 40 of a VIDEOINFOHEADER).
TEST_F(VideoFilterGraphTest, TheSameCarriageFormOnBothSidesPassesThrough) {
    const Clip clip = LoadClip("main_idr");
    const h265s::File hvc1 = LoadSampleFile("main_idr", ".hvc1.h265s");
    struct Case {
        const char* name;
        CMediaType input;
        std::vector<SampleSpec> samples;
    };
    const Case kCases[] = {
        {"Annex B", AnnexBType(clip), Chunks(clip.stream)},
        {"hvc1", RecordType(hvc1.hvcc), FileSamples(hvc1)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CMediaType output = c.input;
        const REFERENCE_TIME otherFrameTime = kFrameTime / 2;
        std::memcpy(output.pbFormat + 40, &otherFrameTime, sizeof(otherFrameTime));
        m_source->Pin()->m_types = {c.input};
        m_source->Pin()->m_samples = c.samples;
        m_source->Pin()->m_cbBuffer = static_cast<LONG>(LargestSample(c.samples));
        m_sink->Pin()->m_accepted = {*c.input.Subtype()};
        ASSERT_EQ(S_OK, m_graph->ConnectDirect(SourceOut(), FilterIn(), &c.input));
        ASSERT_EQ(S_OK, m_graph->ConnectDirect(FilterOut(), SinkIn(), &output));
        ASSERT_TRUE(m_sink->Pin()->CurrentMediaType() == output);
        ASSERT_FALSE(m_sink->Pin()->CurrentMediaType() == c.input);
        RunToCompletion();
        const std::vector<ReceivedSample> got = m_sink->Received();
        ASSERT_EQ(c.samples.size(), got.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(c.samples[i].bytes, got[i].bytes) << i;
        DisconnectAll();
    }
}

// A sink that answers S_FALSE or E_FAIL from its 4th sample: the upstream source gets
// that answer for the input sample whose transcoding delivered it, and stops there; the
// filter tells the graph nothing and sends no end of stream.
TEST_F(VideoFilterGraphTest, ADownstreamRefusalReachesUpstreamInEveryMode) {
    constexpr size_t kRefusedFrom = 4;
    const Clip clip = LoadClip("main_idr");
    const h265s::File hev1 = LoadSampleFile("main_idr", ".hev1.h265s");
    const h265s::File hvc1 = LoadSampleFile("main_idr", ".hvc1.h265s");
    enum class Mode { kToHev1, kToAnnexB, kPassThrough };
    struct ModeCase {
        const char* name;
        Mode mode;
        // The source's deliveries answered S_OK: a picture of Annex B input goes out when
        // the next one begins, so one sample later.
        int accepted;
    };
    const ModeCase kModes[] = {
        {"Annex B to hev1", Mode::kToHev1, static_cast<int>(kRefusedFrom)},
        {"hvc1 to Annex B", Mode::kToAnnexB, static_cast<int>(kRefusedFrom) - 1},
        {"pass-through", Mode::kPassThrough, static_cast<int>(kRefusedFrom) - 1},
    };
    const HRESULT kAnswers[] = {S_FALSE, E_FAIL};
    for (const ModeCase& m : kModes) {
        for (HRESULT answer : kAnswers) {
            SCOPED_TRACE(std::string(m.name) + (answer == S_FALSE ? ", S_FALSE" : ", E_FAIL"));
            const bool fromHvc1 = m.mode == Mode::kToAnnexB;
            const std::vector<SampleSpec> samples =
                fromHvc1 ? FileSamples(hvc1) : AccessUnits(hev1);
            Connect(fromHvc1 ? RecordType(hvc1.hvcc) : AnnexBType(clip),
                    m.mode == Mode::kToHev1 ? MEDIASUBTYPE_hev1 : MEDIASUBTYPE_h265, samples);
            m_sink->AnswerFrom(kRefusedFrom, answer);
            ASSERT_TRUE(SUCCEEDED(m_control->Run()));
            const DWORD started = GetTickCount();
            while (m_source->Pin()->m_lastResult == S_OK && !m_source->Pin()->m_sentEndOfStream &&
                   GetTickCount() - started < kFirstSampleWaitMs) {
                Sleep(5);
            }
            EXPECT_EQ(answer, m_source->Pin()->m_lastResult.load());
            EXPECT_EQ(m.accepted, m_source->Pin()->m_delivered.load());
            EXPECT_FALSE(m_source->Pin()->m_sentEndOfStream.load());
            // Nothing more reaches the sink, and no one tells the graph.
            Sleep(kQuietMs);
            const std::vector<ReceivedSample> got = m_sink->Received();
            if (m.mode == Mode::kPassThrough) {
                ASSERT_EQ(kRefusedFrom, got.size());
                for (size_t i = 0; i < got.size(); ++i)
                    EXPECT_EQ(samples[i].bytes, got[i].bytes) << i;
            } else {
                std::vector<ExpectedSample> expected =
                    fromHvc1 ? AnnexBExpected(hvc1, 0) : Hev1Expected(hev1);
                expected.resize(kRefusedFrom);
                ExpectSamples(expected, got,
                              fromHvc1 ? OutputForm::kAnnexB : OutputForm::kLengthPrefixed);
            }
            EXPECT_FALSE(m_sink->GotEndOfStream());
            LONG code = 0;
            LONG_PTR p1 = 0, p2 = 0;
            while (m_event->GetEvent(&code, &p1, &p2, 0) == S_OK) {
                m_event->FreeEventParams(code, p1, p2);
                EXPECT_NE(EC_ERRORABORT, code);
                EXPECT_NE(EC_COMPLETE, code);
            }
            ASSERT_TRUE(SUCCEEDED(m_control->Stop()));
            m_sink->AnswerFrom(0, S_OK);
            DisconnectAll();
        }
    }
}

}  // namespace

namespace {

// Valid streams that outgrow an output buffer sized by the picture and by the input's
// buffer alone; each delivers every picture.
TEST_F(VideoFilterGraphTest, EveryValidStreamFitsTheOutputBuffer) {
    {
        // The 16 x 16 clip in pieces of its largest picture: a picture behind three-byte
        // start codes grows as it becomes length-prefixed, past the input's buffer.
        SCOPED_TRACE("16 x 16 in pieces of the largest picture");
        Clip clip;  // not in the manifest
        bool read = false;
        clip.stream = vt_test::ReadClipFile("info_sei_16x16", ".h265", &read);
        ASSERT_TRUE(read);
        const h265s::File hev1 = LoadSampleFile("info_sei_16x16", ".hev1.h265s");
        CMediaType input = AnnexBType(clip);
        SetPictureSize(&input, 16, 16);
        Connect(input, MEDIASUBTYPE_hev1, Chunks(clip.stream, LargestSample(AccessUnits(hev1))));
        RunToCompletion();
        ExpectSamples(Hev1Expected(hev1), m_sink->Received(), OutputForm::kLengthPrefixed);
        DisconnectAll();
    }
    {
        // No picture size, and pictures of up to 2203 bytes spread over samples of 500.
        SCOPED_TRACE("0 x 0 in pieces smaller than the pictures");
        const Clip clip = LoadClip("main_idr");
        CMediaType input = AnnexBType(clip);
        SetPictureSize(&input, 0, 0);
        Connect(input, MEDIASUBTYPE_hev1, Chunks(clip.stream, 500));
        RunToCompletion();
        ExpectSamples(Hev1Expected(LoadSampleFile("main_idr", ".hev1.h265s")), m_sink->Received(),
                      OutputForm::kLengthPrefixed);
        DisconnectAll();
    }
}

// The input reconnected while the output stays connected: the output is reconnected
// while the input's new allocator does not exist yet, and sized again once it does.
TEST_F(VideoFilterGraphTest, TheOutputFollowsANewInputAllocator) {
    const Clip clip = LoadClip("main_idr");
    const CMediaType input = AnnexBType(clip);
    Connect(input, MEDIASUBTYPE_h265, Chunks(clip.stream));
    RunToCompletion();
    ASSERT_EQ(Chunks(clip.stream).size(), m_sink->Received().size());

    // Pass-through copies whatever the bytes are; this sample is larger than the floor.
    SampleSpec large = {};
    while (large.bytes.size() < (3u << 19))
        large.bytes.insert(large.bytes.end(), clip.stream.begin(), clip.stream.end());
    m_source->Pin()->m_samples = {large};
    m_source->Pin()->m_cbBuffer = static_cast<LONG>(large.bytes.size());
    ASSERT_EQ(S_OK, m_graph->Disconnect(SourceOut()));
    ASSERT_EQ(S_OK, m_graph->Disconnect(FilterIn()));
    ASSERT_EQ(S_OK, m_graph->ConnectDirect(SourceOut(), FilterIn(), &input));
    RunToCompletion();
    const std::vector<ReceivedSample> got = m_sink->Received();
    ASSERT_EQ(1u, got.size());
    EXPECT_TRUE(got[0].bytes == large.bytes);
}

// Waits until the source's run has ended, by a refusal or after its end of stream.
void WaitForTheRunToEnd(CTestSourcePin* source) {
    const DWORD started = GetTickCount();
    while (source->m_lastResult == S_OK && GetTickCount() - started < kFirstSampleWaitMs)
        Sleep(5);
}

// One input sample holds every picture, and the sink refuses the third: upstream hears of
// it when that sample's Receive returns, and no later picture of it goes out.
TEST_F(VideoFilterGraphTest, TheFirstRefusalEndsTheDeliveryOfItsInputSample) {
    constexpr size_t kRefusedFrom = 3;
    const Clip clip = LoadClip("main_idr");
    std::vector<ExpectedSample> expected = Hev1Expected(LoadSampleFile("main_idr", ".hev1.h265s"));
    ASSERT_GT(expected.size(), kRefusedFrom + 1);
    expected.resize(kRefusedFrom);
    SampleSpec whole = {};
    whole.bytes = clip.stream;
    for (HRESULT answer : {S_FALSE, E_FAIL}) {
        SCOPED_TRACE(answer == S_FALSE ? "S_FALSE" : "E_FAIL");
        Connect(AnnexBType(clip), MEDIASUBTYPE_hev1, {whole});
        m_sink->AnswerFrom(kRefusedFrom, answer);
        ASSERT_TRUE(SUCCEEDED(m_control->Run()));
        WaitForTheRunToEnd(m_source->Pin());
        EXPECT_EQ(answer, m_source->Pin()->m_lastResult.load());
        Sleep(kQuietMs);
        ExpectSamples(expected, m_sink->Received(), OutputForm::kLengthPrefixed);
        ASSERT_TRUE(SUCCEEDED(m_control->Stop()));
        m_sink->AnswerFrom(0, S_OK);
        DisconnectAll();
    }
}

// The last picture of Annex B input goes out at end of stream: its refusal is the end of
// stream's answer, and downstream still hears that the stream ended.
TEST_F(VideoFilterGraphTest, ARefusedLastPictureIsTheEndOfStreamsAnswer) {
    const Clip clip = LoadClip("main_idr");
    const h265s::File hev1 = LoadSampleFile("main_idr", ".hev1.h265s");
    const std::vector<ExpectedSample> expected = Hev1Expected(hev1);
    for (HRESULT answer : {S_FALSE, E_FAIL}) {
        SCOPED_TRACE(answer == S_FALSE ? "S_FALSE" : "E_FAIL");
        Connect(AnnexBType(clip), MEDIASUBTYPE_hev1, AccessUnits(hev1));
        m_sink->AnswerFrom(expected.size(), answer);
        ASSERT_TRUE(SUCCEEDED(m_control->Run()));
        WaitForTheRunToEnd(m_source->Pin());
        EXPECT_TRUE(m_source->Pin()->m_sentEndOfStream.load());
        EXPECT_EQ(answer, m_source->Pin()->m_lastResult.load());
        EXPECT_EQ(static_cast<int>(expected.size()), m_source->Pin()->m_delivered.load());
        ExpectSamples(expected, m_sink->Received(), OutputForm::kLengthPrefixed);
        EXPECT_TRUE(m_sink->GotEndOfStream());
        ASSERT_TRUE(SUCCEEDED(m_control->Stop()));
        m_sink->AnswerFrom(0, S_OK);
        DisconnectAll();
    }
}

}  // namespace
