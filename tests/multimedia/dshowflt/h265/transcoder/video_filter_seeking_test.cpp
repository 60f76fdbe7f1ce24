// Seeking through CVideoFilter in Wine's filter graph: test source -> the filter ->
// Wine's Null Renderer, which hands seeking upstream as renderers do. In pass-through
// and in both directions, what the graph reports of positions is what the source says,
// and what the graph is asked reaches the source.
#include "video_filter_graph_fixture.h"

#include <gtest/gtest.h>

#include <control.h>
#include <qedit.h>
#include <uuids.h>

#include <string>
#include <vector>

namespace {

using namespace transcoder_test;

// What the source says of itself: not every capability, so that one added on the way
// shows, and a duration of no whole number of frames.
constexpr DWORD kSourceCapabilities = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekForwards |
                                      AM_SEEKING_CanGetStopPos | AM_SEEKING_CanGetDuration;
constexpr LONGLONG kSourceDuration = 123456789;  // 12.3456789 s

struct SeekCase {
    const char* name;
    CMediaType input;
    GUID output;
    std::vector<SampleSpec> samples;
};

std::vector<SeekCase> Cases() {
    const Clip clip = LoadClip("main_idr");
    const h265s::File hvc1 = LoadSampleFile("main_idr", ".hvc1.h265s");
    return {
        {"pass-through", AnnexBType(clip), MEDIASUBTYPE_h265, Chunks(clip.stream)},
        {"Annex B to hev1", AnnexBType(clip), MEDIASUBTYPE_hev1, Chunks(clip.stream)},
        {"hvc1 to Annex B", RecordType(hvc1.hvcc), MEDIASUBTYPE_h265, FileSamples(hvc1)},
    };
}

class VideoFilterSeekingTest : public VideoFilterGraphTest {
protected:
    void SetUp() override {
        VideoFilterGraphTest::SetUp();
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_NullRenderer, nullptr, CLSCTX_INPROC_SERVER,
                                         IID_IBaseFilter, m_renderer.OutVoid()));
        ASSERT_EQ(S_OK, m_graph->AddFilter(m_renderer.Get(), L"Null Renderer"));
        // Only the renderer that the filter feeds takes part.
        ASSERT_EQ(S_OK, m_graph->RemoveFilter(m_sinkRef.Get()));
        m_rendererIn = PinOf(m_renderer.Get(), PINDIR_INPUT);
        ASSERT_TRUE(m_rendererIn);
        ASSERT_EQ(S_OK, m_graph->QueryInterface(IID_IMediaSeeking, m_seeking.OutVoid()));
        ASSERT_EQ(S_OK, m_graph->QueryInterface(IID_IMediaPosition, m_position.OutVoid()));
        Seeking().m_capabilities = kSourceCapabilities;
        Seeking().m_duration = kSourceDuration;
    }
    void TearDown() override {
        m_seeking.Reset();
        m_position.Reset();
        m_rendererIn.Reset();
        m_renderer.Reset();
        VideoFilterGraphTest::TearDown();
    }
    // source (input) -> filter -> renderer, the filter's output of that subtype.
    void ConnectToRenderer(const SeekCase& c) {
        m_source->Pin()->m_types = {c.input};
        m_source->Pin()->m_samples = c.samples;
        m_source->Pin()->m_cbBuffer = static_cast<LONG>(LargestSample(c.samples));
        ASSERT_EQ(S_OK, m_graph->ConnectDirect(SourceOut(), FilterIn(), &c.input));
        AM_MEDIA_TYPE wanted = {};
        wanted.majortype = MEDIATYPE_Video;
        wanted.subtype = c.output;
        ASSERT_EQ(S_OK, m_graph->ConnectDirect(FilterOut(), m_rendererIn.Get(), &wanted));
        AM_MEDIA_TYPE connected = {};
        ASSERT_EQ(S_OK, m_rendererIn->ConnectionMediaType(&connected));
        EXPECT_EQ(c.output, connected.subtype);
        FreeMediaType(connected);
    }
    void DisconnectRenderer() {
        m_graph->Disconnect(SourceOut());
        m_graph->Disconnect(FilterIn());
        m_graph->Disconnect(FilterOut());
        m_graph->Disconnect(m_rendererIn.Get());
    }
    CRecordingSeeking& Seeking() { return m_source->Pin()->m_seeking; }
    // The source's last SetPositions call; a failure when there is none.
    SetPositionsCall LastSeek(size_t callsBefore) {
        const std::vector<SetPositionsCall> calls = Seeking().SetPositionsCalls();
        EXPECT_EQ(callsBefore + 1, calls.size()) << "one call reaches the source";
        return calls.empty() ? SetPositionsCall{} : calls.back();
    }

    VtComPtr<IBaseFilter> m_renderer;
    VtComPtr<IPin> m_rendererIn;
    VtComPtr<IMediaSeeking> m_seeking;
    VtComPtr<IMediaPosition> m_position;
};

TEST_F(VideoFilterSeekingTest, TheGraphReportsTheSourcesCapabilitiesAndDuration) {
    for (const SeekCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(ConnectToRenderer(c));
        DWORD capabilities = 0;
        EXPECT_EQ(S_OK, m_seeking->GetCapabilities(&capabilities));
        EXPECT_EQ(kSourceCapabilities, capabilities);
        DWORD asked = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekBackwards;
        EXPECT_EQ(S_FALSE, m_seeking->CheckCapabilities(&asked));
        EXPECT_EQ(static_cast<DWORD>(AM_SEEKING_CanSeekAbsolute), asked);
        LONGLONG duration = 0;
        EXPECT_EQ(S_OK, m_seeking->GetDuration(&duration));
        EXPECT_EQ(kSourceDuration, duration);
        DisconnectRenderer();
    }
}

// Stopped, and paused with the stream under way: the renderer holds a sample, and the
// filter's streaming thread waits in its delivery.
TEST_F(VideoFilterSeekingTest, SetPositionsOnTheGraphReachesTheSource) {
    for (const SeekCase& c : Cases()) {
        for (bool paused : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (paused ? ", paused" : ", stopped"));
            ASSERT_NO_FATAL_FAILURE(ConnectToRenderer(c));
            if (paused) {
                ASSERT_TRUE(SUCCEEDED(m_control->Pause()));
                // The pause completes once the renderer has a sample.
                OAFilterState state = State_Stopped;
                ASSERT_EQ(S_OK, m_control->GetState(kFirstSampleWaitMs, &state));
                ASSERT_EQ(State_Paused, state);
            }
            const size_t before = Seeking().SetPositionsCalls().size();
            LONGLONG current = 40000000;
            LONGLONG stop = 80000000;
            EXPECT_EQ(S_OK, m_seeking->SetPositions(&current, AM_SEEKING_AbsolutePositioning, &stop,
                                                    AM_SEEKING_AbsolutePositioning));
            const SetPositionsCall call = LastSeek(before);
            EXPECT_TRUE(call.hasCurrent);
            EXPECT_EQ(40000000, call.current);
            EXPECT_EQ(static_cast<DWORD>(AM_SEEKING_AbsolutePositioning),
                      call.currentFlags & AM_SEEKING_PositioningBitsMask);
            EXPECT_TRUE(call.hasStop);
            EXPECT_EQ(80000000, call.stop);
            EXPECT_EQ(static_cast<DWORD>(AM_SEEKING_AbsolutePositioning),
                      call.stopFlags & AM_SEEKING_PositioningBitsMask);
            LONGLONG gotStop = 0;
            EXPECT_EQ(S_OK, m_seeking->GetStopPosition(&gotStop));
            EXPECT_EQ(80000000, gotStop);
            ASSERT_TRUE(SUCCEEDED(m_control->Stop()));
            DisconnectRenderer();
        }
    }
}

// Wine's graph keeps a time format of its own, media time only, with or without the
// filter; the renderer's IMediaSeeking, which the graph finds, is the way to the source's.
TEST_F(VideoFilterSeekingTest, TheRenderersTimeFormatIsTheSourcesOwn) {
    VtComPtr<IMediaSeeking> renderer;
    ASSERT_EQ(S_OK, m_renderer->QueryInterface(IID_IMediaSeeking, renderer.OutVoid()));
    for (const SeekCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(ConnectToRenderer(c));
        EXPECT_EQ(S_OK, renderer->IsFormatSupported(&TIME_FORMAT_MEDIA_TIME));
        EXPECT_EQ(S_OK, renderer->IsFormatSupported(&TIME_FORMAT_FRAME));
        EXPECT_EQ(S_FALSE, renderer->IsFormatSupported(&TIME_FORMAT_BYTE));

        EXPECT_EQ(S_OK, renderer->SetTimeFormat(&TIME_FORMAT_FRAME));
        EXPECT_EQ(TIME_FORMAT_FRAME, Seeking().TimeFormat());
        GUID format = GUID_NULL;
        EXPECT_EQ(S_OK, renderer->GetTimeFormat(&format));
        EXPECT_EQ(TIME_FORMAT_FRAME, format);
        EXPECT_EQ(S_OK, renderer->IsUsingTimeFormat(&TIME_FORMAT_FRAME));
        LONGLONG frames = 0;
        EXPECT_EQ(S_OK, renderer->GetDuration(&frames));
        EXPECT_EQ(kSourceDuration / kSeekingFrameTime, frames);  // 308 whole frames

        EXPECT_EQ(E_INVALIDARG, renderer->SetTimeFormat(&TIME_FORMAT_BYTE));
        EXPECT_EQ(S_OK, renderer->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME));
        EXPECT_EQ(TIME_FORMAT_MEDIA_TIME, Seeking().TimeFormat());
        DisconnectRenderer();
    }
}

TEST_F(VideoFilterSeekingTest, IMediaPositionWorksInSeconds) {
    VtComPtr<IMediaPosition> rendererPosition;
    ASSERT_EQ(S_OK, m_renderer->QueryInterface(IID_IMediaPosition, rendererPosition.OutVoid()));
    for (const SeekCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(ConnectToRenderer(c));
        // The graph's, and the renderer's, which asks the filter's output pin.
        for (IMediaPosition* position : {m_position.Get(), rendererPosition.Get()}) {
            SCOPED_TRACE(position == m_position.Get() ? "the graph's" : "the renderer's");
            REFTIME duration = 0;
            EXPECT_EQ(S_OK, position->get_Duration(&duration));
            EXPECT_DOUBLE_EQ(12.3456789, duration);
            const size_t before = Seeking().SetPositionsCalls().size();
            EXPECT_EQ(S_OK, position->put_CurrentPosition(2.5));
            const SetPositionsCall call = LastSeek(before);
            EXPECT_TRUE(call.hasCurrent);
            EXPECT_EQ(25000000, call.current);
            EXPECT_EQ(static_cast<DWORD>(AM_SEEKING_AbsolutePositioning),
                      call.currentFlags & AM_SEEKING_PositioningBitsMask);
        }
        DisconnectRenderer();
    }
}

}  // namespace
