// Downstream reconnection when things go wrong, in Wine's filter graph: a pin set that
// changes under the walk, a circular graph, a connection reached along two branches,
// connections that cannot be made again, and a graph whose state cannot be read. Failures are
// injected by a proxy that forwards to Wine's graph.
#include <gtest/gtest.h>

#include <vector>

#include "dshowutil/graph/pin_chain.h"
#include "dshowutil/graph/reconnect_downstream.h"
#include "proxy_graph.h"
#include "reconnect_fixture.h"

namespace {

using namespace dshowutil_test;

const HRESULT kInjected = VFW_E_NO_ACCEPTABLE_TYPES;

bool ConnectedWith(CBasePin* pin, const GUID& subtype) {
    return pin->IsConnected() && pin->CurrentMediaType().subtype == subtype;
}

// A sink whose EnumPins fails while a test asks it to.
class CEnumFailingSink : public CTestSink {
public:
    HRESULT enumPinsResult = S_OK;
    STDMETHODIMP EnumPins(IEnumPins** ppEnum) override {
        if (enumPinsResult != S_OK) {
            *ppEnum = nullptr;
            return enumPinsResult;
        }
        return CTestSink::EnumPins(ppEnum);
    }
};

// source -> tee; tee Out1 -> pass-through -> sink; tee Out2 -> second sink.
class BranchedGraphTest : public ReconnectTest {
protected:
    void SetUp() override {
        ReconnectTest::SetUp();
        m_tee = new CTee();
        m_teeRef.Reset(m_tee);
        m_sink2 = new CEnumFailingSink();
        m_sink2Ref.Reset(m_sink2);
        ASSERT_EQ(S_OK, m_graph->AddFilter(m_teeRef.Get(), L"Tee"));
        ASSERT_EQ(S_OK, m_graph->AddFilter(m_sink2Ref.Get(), L"Second sink"));
        CMediaType typeA = VideoType(kFourccA, 64, 48);
        ASSERT_EQ(S_OK, m_graph->ConnectDirect(SourceOut(), m_tee->GetPin(0), &typeA));
        ASSERT_EQ(S_OK, m_graph->ConnectDirect(m_tee->GetPin(1), TransformIn(), nullptr));
        ASSERT_EQ(S_OK, m_graph->ConnectDirect(TransformOut(), SinkIn(), nullptr));
        ASSERT_EQ(S_OK, m_graph->ConnectDirect(m_tee->GetPin(2), m_sink2->Pin(), nullptr));
    }
    void TearDown() override {
        m_control->Stop();
        m_graph->RemoveFilter(m_teeRef.Get());
        m_graph->RemoveFilter(m_sink2Ref.Get());
        m_teeRef.Reset();
        m_sink2Ref.Reset();
        ReconnectTest::TearDown();
    }
    // What a reconnection that fails before it disconnects anything must leave as it was.
    struct Untouched {
        ULONG tee;
        ULONG sink2;
        std::vector<ULONG> counts;
    };
    Untouched Snapshot() {
        return {RefCount(m_teeRef.Get()), RefCount(m_sink2Ref.Get()), Counts()};
    }
    // No pin pulled, nothing connected anew, the graph stopped, every reference back.
    void ExpectUntouched(const Untouched& before, CProxyGraph& graph, const CMediaType& typeA) {
        EXPECT_EQ(0, graph.ConnectCalls());
        EXPECT_TRUE(ConnectedWith(m_tee->GetPin(0), typeA.subtype)) << "no pin pulled";
        EXPECT_TRUE(ConnectedWith(m_sink->Pin(), typeA.subtype));
        EXPECT_TRUE(ConnectedWith(m_sink2->Pin(), typeA.subtype));
        EXPECT_EQ(State_Stopped, State());
        EXPECT_EQ(1u, graph.Refs());
        EXPECT_EQ(before.counts, Counts());
        EXPECT_EQ(before.tee, RefCount(m_teeRef.Get()));
        EXPECT_EQ(before.sink2, RefCount(m_sink2Ref.Get()));
    }

    CTee* m_tee = nullptr;
    CEnumFailingSink* m_sink2 = nullptr;
    VtComPtr<IBaseFilter> m_teeRef;
    VtComPtr<IBaseFilter> m_sink2Ref;
};

TEST_F(BranchedGraphTest, RestartedWalkRecordsEachConnectionOnce) {
    const ULONG teeBefore = RefCount(m_teeRef.Get());
    const ULONG sink2Before = RefCount(m_sink2Ref.Get());
    const std::vector<ULONG> before = Counts();
    // The pin set changes while the walk is at Out2, after Out1's branch was recorded:
    // the walk over the tee's pins starts again.
    m_tee->Out(2)->ChangePinsOnNextQuery();
    std::vector<PinChainEntry> entries(16);
    int count = 0;
    ASSERT_EQ(S_OK, BuildPinChain(SourceOut(), entries.data(), &count, 16));
    struct Expected {
        IPin* pin;
        IPin* peer;
    };
    const Expected order[] = {
        {SourceOut(), m_tee->GetPin(0)},
        {m_tee->GetPin(1), TransformIn()},
        {TransformOut(), SinkIn()},
        {m_tee->GetPin(2), m_sink2->Pin()},
    };
    ASSERT_EQ(4, count) << "each connection once";
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(order[i].pin, entries[i].pin) << "entry " << i;
        EXPECT_EQ(order[i].peer, entries[i].peer) << "entry " << i;
    }
    ReleasePinChain(entries.data(), count);
    EXPECT_EQ(before, Counts()) << "what the first walk recorded was released";
    EXPECT_EQ(teeBefore, RefCount(m_teeRef.Get()));
    EXPECT_EQ(sink2Before, RefCount(m_sink2Ref.Get()));

    m_tee->Out(2)->ChangePinsOnNextQuery();
    CMediaType typeB = VideoType(kFourccB, 32, 16);
    EXPECT_EQ(S_OK, ReconnectDownstream(m_graph.Get(), SourceOut(), &typeB));
    EXPECT_TRUE(ConnectedWith(m_sink->Pin(), typeB.subtype));
    EXPECT_TRUE(ConnectedWith(m_sink2->Pin(), typeB.subtype));
    EXPECT_EQ(before, Counts());
}

// A filter whose pins change under every walk of them: the walk starts over a bounded
// number of times and then gives up, and nothing is disconnected.
TEST_F(BranchedGraphTest, PinsThatKeepChangingEndTheWalkWithNothingDisconnected) {
    constexpr int kChanges = 10000;
    const Untouched before = Snapshot();
    CProxyGraph graph(m_graph.Get(), m_control.Get());
    CMediaType typeA = VideoType(kFourccA, 64, 48);
    CMediaType typeB = VideoType(kFourccB, 32, 16);
    m_tee->Out(2)->ChangePinsOnNextQueries(kChanges);
    const HRESULT hr = ReconnectDownstream(&graph, SourceOut(), &typeB);
    const int walks = kChanges - m_tee->Out(2)->PinChangesLeft();
    m_tee->Out(2)->ChangePinsOnNextQueries(0);
    EXPECT_EQ(VFW_E_ENUM_OUT_OF_SYNC, hr);
    EXPECT_LE(walks, 100) << "the walk kept starting over";
    ExpectUntouched(before, graph, typeA);
}

// A connection that cannot be made again is reported, and the connections after it
// are still made: here Out1's branch stays broken and Out2's is whole again.
TEST_F(BranchedGraphTest, FailedReconnectionIsReportedAndTheRestConnectedAgain) {
    class CFailOut1Graph : public CProxyGraph {
    public:
        CFailOut1Graph(IGraphBuilder* g, IMediaControl* c, IPin* failing)
            : CProxyGraph(g, c), m_failing(failing) {}
        STDMETHODIMP ConnectDirect(IPin* out, IPin* in, const AM_MEDIA_TYPE* pmt) override {
            return out == m_failing ? kInjected : CProxyGraph::ConnectDirect(out, in, pmt);
        }
        STDMETHODIMP Connect(IPin* out, IPin* in) override {
            return out == m_failing ? kInjected : CProxyGraph::Connect(out, in);
        }

    private:
        IPin* const m_failing;
    };
    const std::vector<ULONG> before = Counts();
    CFailOut1Graph graph(m_graph.Get(), m_control.Get(), m_tee->GetPin(1));
    CMediaType typeB = VideoType(kFourccB, 32, 16);
    EXPECT_EQ(kInjected, ReconnectDownstream(&graph, SourceOut(), &typeB));
    EXPECT_TRUE(ConnectedWith(m_tee->GetPin(0), typeB.subtype));
    EXPECT_FALSE(m_tee->GetPin(1)->IsConnected());
    EXPECT_FALSE(m_sink->Pin()->IsConnected()) << "its input is not connected";
    EXPECT_TRUE(ConnectedWith(m_sink2->Pin(), typeB.subtype));
    EXPECT_EQ(State_Stopped, State());
    EXPECT_EQ(1u, graph.Refs());
    // With the broken branch made again, every reference is where it was.
    ASSERT_EQ(S_OK, m_graph->ConnectDirect(m_tee->GetPin(1), TransformIn(), nullptr));
    ASSERT_EQ(S_OK, m_graph->ConnectDirect(TransformOut(), SinkIn(), nullptr));
    EXPECT_EQ(before, Counts());
}

// The walk cannot enumerate the pins of the second sink, two filters downstream: the chain
// is incomplete, and nothing may be disconnected.
TEST_F(BranchedGraphTest, FailedWalkDownstreamIsReportedAndNothingIsDisconnected) {
    const Untouched before = Snapshot();
    CProxyGraph graph(m_graph.Get(), m_control.Get());
    CMediaType typeA = VideoType(kFourccA, 64, 48);
    CMediaType typeB = VideoType(kFourccB, 32, 16);
    m_sink2->enumPinsResult = E_OUTOFMEMORY;
    const HRESULT hr = ReconnectDownstream(&graph, SourceOut(), &typeB);
    m_sink2->enumPinsResult = S_OK;
    EXPECT_EQ(E_OUTOFMEMORY, hr);
    ExpectUntouched(before, graph, typeA);
}

TEST_F(ReconnectTest, ChainThatCannotBeMadeAgainIsReportedAndTheGraphRunsAgain) {
    CMediaType typeA = VideoType(kFourccA, 64, 48);
    ConnectAll(&typeA);
    ASSERT_TRUE(SUCCEEDED(m_control->Run()));
    ASSERT_EQ(EC_COMPLETE, WaitForEnd());
    const std::vector<ULONG> before = Counts();
    CProxyGraph graph(m_graph.Get(), m_control.Get());
    graph.connectDirectResult = kInjected;
    graph.connectResult = VFW_E_CANNOT_CONNECT;
    CMediaType typeB = VideoType(kFourccB, 32, 16);
    // The first failure is the answer: entry 0's refusal of the new type, not the failure
    // of the Connect it fell back on.
    EXPECT_EQ(kInjected, ReconnectDownstream(&graph, SourceOut(), &typeB));
    EXPECT_EQ(4, graph.ConnectCalls()) << "both entries tried, directly and through Connect";
    EXPECT_FALSE(m_source->Pin()->IsConnected());
    EXPECT_FALSE(m_sink->Pin()->IsConnected());
    EXPECT_EQ(1, graph.Runs());
    EXPECT_EQ(State_Running, State());
    EXPECT_EQ(1u, graph.Refs());
    // With the chain made again, every reference is where it was.
    ASSERT_TRUE(SUCCEEDED(m_control->Stop()));
    ConnectAll(&typeA);
    EXPECT_EQ(before, Counts());
}

// Downstream refuses the new type, and the graph's Connect joins the pins again with a
// type they agree on, the old one. The change did not take: the refusal is the answer,
// the chain is whole again with the old type, and a running graph runs again.
TEST_F(ReconnectTest, RefusedTypeIsAnsweredThoughThePinsAreJoinedAgain) {
    CMediaType typeA = VideoType(kFourccA, 64, 48);
    CMediaType refused = VideoType(kFourccRefused, 32, 16);
    // The source offers it; the pass-through does not take it.
    m_source->Pin()->m_types.push_back(refused);
    ConnectAll(&typeA);
    ASSERT_TRUE(SUCCEEDED(m_control->Run()));
    ASSERT_EQ(EC_COMPLETE, WaitForEnd());
    const std::vector<ULONG> before = Counts();
    EXPECT_EQ(VFW_E_TYPE_NOT_ACCEPTED, ReconnectDownstream(m_graph.Get(), SourceOut(), &refused));
    EXPECT_TRUE(ConnectedWith(m_transform->GetPin(0), typeA.subtype));
    EXPECT_TRUE(ConnectedWith(m_sink->Pin(), typeA.subtype));
    EXPECT_EQ(State_Running, State());
    ASSERT_TRUE(SUCCEEDED(m_control->Stop()));
    EXPECT_EQ(before, Counts());
}

TEST_F(ReconnectTest, UnreadableStateIsAnErrorAndNothingIsDisconnected) {
    struct Case {
        const char* name;
        int failGetStateCall;
        int stops;
        int runs;
    };
    const Case kCases[] = {
        {"the state before", 1, 0, 0},
        {"the state after Stop: the graph runs again", 2, 1, 1},
    };
    CMediaType typeA = VideoType(kFourccA, 64, 48);
    CMediaType typeB = VideoType(kFourccB, 32, 16);
    ConnectAll(&typeA);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(SUCCEEDED(m_control->Run()));
        ASSERT_EQ(EC_COMPLETE, WaitForEnd());
        const std::vector<ULONG> before = Counts();
        CProxyGraph graph(m_graph.Get(), m_control.Get());
        graph.failGetStateCall = c.failGetStateCall;
        graph.getStateResult = E_UNEXPECTED;
        EXPECT_EQ(E_UNEXPECTED, ReconnectDownstream(&graph, SourceOut(), &typeB));
        EXPECT_EQ(c.stops, graph.Stops());
        EXPECT_EQ(c.runs, graph.Runs());
        EXPECT_EQ(State_Running, State());
        EXPECT_TRUE(ConnectedWith(m_transform->GetPin(0), typeA.subtype)) << "no pin pulled";
        EXPECT_TRUE(ConnectedWith(m_sink->Pin(), typeA.subtype));
        EXPECT_EQ(1u, graph.Refs());
        EXPECT_EQ(before, Counts());
        ASSERT_TRUE(SUCCEEDED(m_control->Stop()));
    }
}

// source -> join In1; join Out -> tee; tee Out1 -> join In2; tee Out2 -> sink. The walk
// goes round the loop until the table is full: nothing may be disconnected then.
TEST_F(ReconnectTest, CircularGraphIsRefusedBeforeAnythingIsDisconnected) {
    CJoin* join = new CJoin();
    VtComPtr<IBaseFilter> joinRef(join);
    CTee* tee = new CTee();
    VtComPtr<IBaseFilter> teeRef(tee);
    ASSERT_EQ(S_OK, m_graph->AddFilter(joinRef.Get(), L"Join"));
    ASSERT_EQ(S_OK, m_graph->AddFilter(teeRef.Get(), L"Tee"));
    CMediaType typeA = VideoType(kFourccA, 64, 48);
    ASSERT_EQ(S_OK, m_graph->ConnectDirect(SourceOut(), join->GetPin(0), &typeA));
    ASSERT_EQ(S_OK, m_graph->ConnectDirect(join->GetPin(2), tee->GetPin(0), nullptr));
    ASSERT_EQ(S_OK, m_graph->ConnectDirect(tee->GetPin(2), SinkIn(), nullptr));
    // Wine's graph refuses to close a loop (VFW_E_CIRCULAR_GRAPH); the pins themselves
    // do not look. The loop is closed last: Wine's own search for loops never ends in
    // a graph that has one.
    ASSERT_EQ(S_OK, tee->GetPin(1)->Connect(join->GetPin(1), nullptr));
    const ULONG joinBefore = RefCount(joinRef.Get());
    const ULONG teeBefore = RefCount(teeRef.Get());
    const std::vector<ULONG> before = Counts();

    CMediaType typeB = VideoType(kFourccB, 32, 16);
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER),
              ReconnectDownstream(m_graph.Get(), SourceOut(), &typeB));
    EXPECT_TRUE(ConnectedWith(join->GetPin(0), typeA.subtype));
    EXPECT_TRUE(ConnectedWith(tee->GetPin(0), typeA.subtype));
    EXPECT_TRUE(ConnectedWith(join->GetPin(1), typeA.subtype));
    EXPECT_TRUE(ConnectedWith(m_sink->Pin(), typeA.subtype));
    EXPECT_EQ(State_Stopped, State());
    EXPECT_EQ(joinBefore, RefCount(joinRef.Get()));
    EXPECT_EQ(teeBefore, RefCount(teeRef.Get()));
    EXPECT_EQ(before, Counts());
    DisconnectBasePin(tee->GetPin(1));  // opens the loop again before the graph looks
    ASSERT_EQ(S_OK, m_graph->RemoveFilter(joinRef.Get()));
    ASSERT_EQ(S_OK, m_graph->RemoveFilter(teeRef.Get()));
}

// source -> tee; tee Out1 -> join In1; tee Out2 -> join In2; join Out -> sink. The join
// is reached along both branches, so its output is recorded twice; it is connected
// again once, and the second entry finds it done.
TEST_F(ReconnectTest, ConnectionReachedAlongTwoBranchesIsMadeOnce) {
    CTee* tee = new CTee();
    VtComPtr<IBaseFilter> teeRef(tee);
    CJoin* join = new CJoin();
    VtComPtr<IBaseFilter> joinRef(join);
    ASSERT_EQ(S_OK, m_graph->AddFilter(teeRef.Get(), L"Tee"));
    ASSERT_EQ(S_OK, m_graph->AddFilter(joinRef.Get(), L"Join"));
    CMediaType typeA = VideoType(kFourccA, 64, 48);
    ASSERT_EQ(S_OK, m_graph->ConnectDirect(SourceOut(), tee->GetPin(0), &typeA));
    ASSERT_EQ(S_OK, m_graph->ConnectDirect(tee->GetPin(1), join->GetPin(0), nullptr));
    ASSERT_EQ(S_OK, m_graph->ConnectDirect(tee->GetPin(2), join->GetPin(1), nullptr));
    ASSERT_EQ(S_OK, m_graph->ConnectDirect(join->GetPin(2), SinkIn(), nullptr));
    const ULONG teeBefore = RefCount(teeRef.Get());
    const ULONG joinBefore = RefCount(joinRef.Get());
    const std::vector<ULONG> before = Counts();

    std::vector<PinChainEntry> entries(8);
    int count = 0;
    ASSERT_EQ(S_OK, BuildPinChain(SourceOut(), entries.data(), &count, 8));
    ASSERT_EQ(5, count);
    EXPECT_EQ(join->GetPin(2), entries[2].pin);
    EXPECT_EQ(join->GetPin(2), entries[4].pin) << "recorded again along the second branch";
    ReleasePinChain(entries.data(), count);

    CMediaType typeB = VideoType(kFourccB, 32, 16);
    EXPECT_EQ(S_OK, ReconnectDownstream(m_graph.Get(), SourceOut(), &typeB));
    EXPECT_TRUE(ConnectedWith(join->GetPin(1), typeB.subtype));
    EXPECT_TRUE(ConnectedWith(m_sink->Pin(), typeB.subtype));
    EXPECT_EQ(teeBefore, RefCount(teeRef.Get()));
    EXPECT_EQ(joinBefore, RefCount(joinRef.Get()));
    EXPECT_EQ(before, Counts());
    ASSERT_EQ(S_OK, m_graph->RemoveFilter(teeRef.Get()));
    ASSERT_EQ(S_OK, m_graph->RemoveFilter(joinRef.Get()));
}

}  // namespace
