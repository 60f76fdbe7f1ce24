// CVideoFilter::ChangeOutputFormat: in Wine's filter graph, and joined to a stand-in
// graph that fails the rebuild in chosen ways. The failure boxes are recorded, never
// shown.
#include "video_filter_graph_fixture.h"

#include <gtest/gtest.h>
#include <uuids.h>

#include <string>
#include <vector>

#include "dshowutil/graph/fake_graph.h"

namespace {

using namespace transcoder_test;

struct Box {
    std::string caption;
    std::string text;
};

class CBoxRecordingFilter : public CVideoFilter {
public:
    explicit CBoxRecordingFilter(HRESULT* phr)
        : CVideoFilter(TEXT("Vorn H265 Transcoder"), nullptr, phr) {}
    std::vector<Box> m_boxes;

protected:
    void ShowChangeFailure(const char* caption, const char* text) override {
        m_boxes.push_back({caption, text});
    }
};

// A graph that stands in for Wine's once the pins are connected. It answers the
// IGraphBuilder query with m_builderQuery, is stopped, and refuses every connection until
// someone disconnects a pin through it; then Connect joins the pins for real.
class CStandInGraph : public CFakeGraph {
public:
    explicit CStandInGraph(bool hasControl = true) : CFakeGraph(hasControl, State_Stopped, true) {}
    HRESULT m_builderQuery = S_OK;
    std::vector<std::string> m_calls;
    int m_disconnects = 0;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IGraphBuilder && FAILED(m_builderQuery)) {
            *ppv = nullptr;
            return m_builderQuery;
        }
        return CFakeGraph::QueryInterface(riid, ppv);
    }
    STDMETHODIMP ConnectDirect(IPin*, IPin*, const AM_MEDIA_TYPE*) override {
        m_calls.push_back("ConnectDirect");
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    STDMETHODIMP Disconnect(IPin* pin) override {
        m_calls.push_back("Disconnect");
        ++m_disconnects;
        return pin->Disconnect();
    }
    STDMETHODIMP Connect(IPin* out, IPin* in) override {
        m_calls.push_back("Connect");
        return m_disconnects > 0 ? out->Connect(in, nullptr) : VFW_E_TYPE_NOT_ACCEPTED;
    }
};

const Box kTypeRefused = {
    "Fail",
    "The down stream filter refused the change.\rYou can try changing the display mode to 24 or "
    "32-bit"};
const Box kChangeFailed = {
    "Error",
    "The requested change has failed\rYou can try changing the display mode to 24 or 32-bit"};

class ChangeOutputFormatTest : public VideoFilterGraphTest {
protected:
    HRESULT CreateFilter(IBaseFilter** out) override {
        HRESULT hr = S_OK;
        m_recording = new CBoxRecordingFilter(&hr);
        m_recording->AddRef();
        *out = m_recording;
        return hr;
    }
    void TearDown() override {
        if (m_standIn) {
            // Back to Wine's graph, which removes the filter when it goes.
            m_filter->JoinFilterGraph(m_realGraph, L"Vorn H265 Transcoder");
        }
        VideoFilterGraphTest::TearDown();
    }
    // An Annex B source, a sink that takes hev1 and the Annex B form, connected as hev1.
    void ConnectAsHev1() {
        m_clip = LoadClip("main_idr");
        m_samples = Chunks(m_clip.stream);
        Connect(AnnexBType(m_clip), MEDIASUBTYPE_hev1, m_samples);
        m_sink->Pin()->m_accepted = {MEDIASUBTYPE_hev1, MEDIASUBTYPE_h265};
    }
    // The filter leaves Wine's graph for `standIn`, its pins still connected.
    void JoinStandIn(CStandInGraph* standIn) {
        m_realGraph = m_filter->GetFilterGraph();
        m_standIn = standIn;
        ASSERT_EQ(S_OK, m_filter->JoinFilterGraph(standIn, L"Vorn H265 Transcoder"));
    }
    const GUID& SinkSubtype() { return *m_sink->Pin()->CurrentMediaType().Subtype(); }

    CBoxRecordingFilter* m_recording = nullptr;
    Clip m_clip;
    std::vector<SampleSpec> m_samples;
    IFilterGraph* m_realGraph = nullptr;
    CStandInGraph* m_standIn = nullptr;
};

void ExpectBoxes(const std::vector<Box>& expected, const std::vector<Box>& got) {
    ASSERT_EQ(expected.size(), got.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(expected[i].caption, got[i].caption);
        EXPECT_EQ(expected[i].text, got[i].text);
    }
}

TEST_F(ChangeOutputFormatTest, AnUnconnectedOutputIsLeftAlone) {
    EXPECT_EQ(S_OK, m_filter->ChangeOutputFormat());
    const CMediaType input = AnnexBType(LoadClip("main_idr"));
    m_source->Pin()->m_types = {input};
    ASSERT_EQ(S_OK, m_graph->ConnectDirect(SourceOut(), FilterIn(), &input));
    EXPECT_EQ(S_OK, m_filter->ChangeOutputFormat());
    EXPECT_FALSE(m_filter->GetPin(1)->IsConnected());
    EXPECT_TRUE(m_recording->m_boxes.empty());
}

// The output goes over to the input's type, so the stream passes through; a running
// graph runs again afterwards, a stopped one stays stopped.
TEST_F(ChangeOutputFormatTest, TheOutputIsConnectedAgainWithTheInputType) {
    for (const bool running : {false, true}) {
        SCOPED_TRACE(running ? "running" : "stopped");
        ConnectAsHev1();
        ASSERT_TRUE(IsEqualGUID(MEDIASUBTYPE_hev1, SinkSubtype()));
        if (running) {
            ASSERT_TRUE(SUCCEEDED(m_control->Run()));
            EXPECT_EQ(EC_COMPLETE, WaitForEnd());
        }
        EXPECT_EQ(S_OK, m_filter->ChangeOutputFormat());
        EXPECT_TRUE(m_recording->m_boxes.empty());
        EXPECT_TRUE(IsEqualGUID(MEDIASUBTYPE_h265, SinkSubtype()));
        OAFilterState state = State_Paused;
        EXPECT_EQ(S_OK, m_control->GetState(1000, &state));
        EXPECT_EQ(running ? State_Running : State_Stopped, state);
        if (running) {
            EXPECT_EQ(EC_COMPLETE, WaitForEnd());
            ASSERT_TRUE(SUCCEEDED(m_control->Stop()));
        } else {
            RunToCompletion();
        }
        const std::vector<ReceivedSample> got = m_sink->Received();
        ASSERT_EQ(m_samples.size(), got.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(m_samples[i].bytes, got[i].bytes) << i;
        DisconnectAll();
    }
}

// The box follows the failure: a refused type, or anything else. The output stays
// connected as it was, and the failure is the answer.
TEST_F(ChangeOutputFormatTest, AFailedRebuildShowsItsBoxAndIsAnswered) {
    struct Case {
        const char* name;
        HRESULT builderQuery;
        bool hasControl;
        HRESULT answer;
        Box box;
    };
    const Case kCases[] = {
        {"type refused", VFW_E_TYPE_NOT_ACCEPTED, true, VFW_E_TYPE_NOT_ACCEPTED, kTypeRefused},
        {"no IGraphBuilder", E_NOINTERFACE, true, E_NOINTERFACE, kChangeFailed},
        {"no IMediaControl", S_OK, false, E_NOINTERFACE, kChangeFailed},
    };
    ConnectAsHev1();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CStandInGraph standIn(c.hasControl);
        standIn.m_builderQuery = c.builderQuery;
        JoinStandIn(&standIn);
        m_recording->m_boxes.clear();
        EXPECT_EQ(c.answer, m_filter->ChangeOutputFormat());
        ExpectBoxes({c.box}, m_recording->m_boxes);
        EXPECT_TRUE(standIn.m_calls.empty()) << "nothing was disconnected";
        EXPECT_TRUE(IsEqualGUID(MEDIASUBTYPE_hev1, SinkSubtype()));
        m_filter->JoinFilterGraph(m_realGraph, L"Vorn H265 Transcoder");
        m_standIn = nullptr;
    }
}

// In Wine's graph the sink refuses the input's type, and the graph's Connect joins the
// output to it again with the type it had: the change did not take, so its box shows and
// the refusal is the answer. The stream still flows as before.
TEST_F(ChangeOutputFormatTest, ARefusedTypeIsAnsweredThoughTheOutputIsJoinedAgain) {
    ConnectAsHev1();
    m_sink->Pin()->m_accepted = {MEDIASUBTYPE_hev1};
    EXPECT_EQ(VFW_E_TYPE_NOT_ACCEPTED, m_filter->ChangeOutputFormat());
    ExpectBoxes({kTypeRefused}, m_recording->m_boxes);
    ASSERT_TRUE(m_filter->GetPin(1)->IsConnected());
    EXPECT_TRUE(IsEqualGUID(MEDIASUBTYPE_hev1, SinkSubtype()));
    RunToCompletion();
    EXPECT_FALSE(m_sink->Received().empty());
}

// The rebuild leaves the output unconnected: it is connected to its old peer again
// through the graph, with whatever type the two agree on.
TEST_F(ChangeOutputFormatTest, AnOutputLeftUnconnectedIsConnectedToItsPeerAgain) {
    ConnectAsHev1();
    CStandInGraph standIn;
    JoinStandIn(&standIn);
    EXPECT_EQ(VFW_E_TYPE_NOT_ACCEPTED, m_filter->ChangeOutputFormat());
    ExpectBoxes({kTypeRefused}, m_recording->m_boxes);
    ASSERT_GE(standIn.m_calls.size(), 3u);
    const std::vector<std::string> repair(standIn.m_calls.end() - 3, standIn.m_calls.end());
    EXPECT_EQ((std::vector<std::string>{"Disconnect", "Disconnect", "Connect"}), repair);
    ASSERT_TRUE(m_filter->GetPin(1)->IsConnected());
    VtComPtr<IPin> peer;
    ASSERT_EQ(S_OK, FilterOut()->ConnectedTo(peer.Out()));
    EXPECT_EQ(SinkIn(), peer.Get());
}

}  // namespace
