// Downstream reconnection in Wine's filter graph: source -> pass-through -> sink.
#include "dshowutil/graph/reconnect_downstream.h"

#include <gtest/gtest.h>
#include <uuids.h>

#include <vector>

#include "baseclasses/base_input_pin.h"
#include "baseclasses/base_output_pin.h"
#include "dshowutil/graph/pin_chain.h"
#include "fake_graph.h"
#include "reconnect_fixture.h"
#include "graph_fixture.h"

namespace {

using namespace dshowutil_test;

// Exercises recording a chain of downstream connections, breaking it and making it again, and
// checks that pins, graph state and reference counts end where they should. The usual pattern is
// that ConnectAll joins the filters with a known type, Counts takes a snapshot, the call runs, and
// the subtype seen at the sink shows whether the new type travelled the whole way. Counts holds
// source, transform and sink at indices 0, 1 and 2. The last two tests swap in a fake graph to
// reach states that are hard to provoke in a real one.
TEST_F(ReconnectTest, ChainIsRecordedInOrderWithItsReferences) {
    CMediaType typeA = VideoType(kFourccA, 64, 48);
    ConnectAll(&typeA);
    const std::vector<ULONG> before = Counts();
    // Room for 4 entries where the chain has 2, so the walk ends because the graph does, and S_OK
    // is the answer.
    std::vector<PinChainEntry> entries(4);
    int count = 0;
    ASSERT_EQ(S_OK, BuildPinChain(SourceOut(), entries.data(), &count, 4));
    ASSERT_EQ(2, count);
    // Entry 0: the source's filter and its pin (the caller's reference), the
    // transform's input and the transform.
    EXPECT_EQ(m_sourceRef.Get(), entries[0].filter);
    EXPECT_EQ(1, entries[0].filterRefs);
    EXPECT_EQ(SourceOut(), entries[0].pin);
    // 0 marks a pointer the entry does not own, so releasing the chain must leave the caller's pin
    // alone.
    EXPECT_EQ(0, entries[0].pinRefs);
    EXPECT_EQ(TransformIn(), entries[0].peer);
    EXPECT_EQ(1, entries[0].peerRefs);
    EXPECT_EQ(m_transformRef.Get(), entries[0].peerFilter);
    EXPECT_EQ(1, entries[0].peerFilterRefs);
    // Entry 1: the transform's output to the sink, no filter.
    EXPECT_EQ(nullptr, entries[1].filter);
    EXPECT_EQ(TransformOut(), entries[1].pin);
    EXPECT_EQ(1, entries[1].pinRefs);
    EXPECT_EQ(SinkIn(), entries[1].peer);
    EXPECT_EQ(m_sinkRef.Get(), entries[1].peerFilter);
    // Source: +1 (filter). Transform: +1 (its input) +1 (the filter) +1 (its output).
    // Sink: +1 (its input) +1 (the filter).
    EXPECT_EQ(before[0] + 1, RefCount(m_sourceRef.Get()));
    // A base-class pin passes its AddRef on to its filter, so references to pins show up in the
    // filter's count; that is why the transform gains 3.
    EXPECT_EQ(before[1] + 3, RefCount(m_transformRef.Get()));
    EXPECT_EQ(before[2] + 2, RefCount(m_sinkRef.Get()));
    ReleasePinChain(entries.data(), count);
    EXPECT_EQ(before, Counts());
    // The entries must have been emptied by the first release; otherwise this call would drop
    // references that belong to others.
    ReleasePinChain(entries.data(), count);
    EXPECT_EQ(before, Counts()) << "a second release changes nothing";
}

TEST_F(ReconnectTest, FullTableStopsTheWalkWithoutWritingBeyondIt) {
    CMediaType typeA = VideoType(kFourccA, 64, 48);
    ConnectAll(&typeA);
    const std::vector<ULONG> before = Counts();
    PinChainEntry entries[2] = {};
    // A sentinel behind the one slot the walk may use. Address 1 is compared, never dereferenced,
    // and a stray write would replace it or the 7.
    const PinChainEntry guard = {
        reinterpret_cast<IBaseFilter*>(1), 7, nullptr, 0, nullptr, 0, nullptr, 0};
    entries[1] = guard;
    int count = 0;
    // With room for 1 of the 2 connections the walk answers S_FALSE, a success code, so callers
    // must test for it by value. The entry it did record still holds references and needs
    // ReleasePinChain.
    EXPECT_EQ(S_FALSE, BuildPinChain(SourceOut(), entries, &count, 1));
    EXPECT_EQ(1, count);
    EXPECT_EQ(guard.filter, entries[1].filter);
    EXPECT_EQ(7, entries[1].filterRefs);
    ReleasePinChain(entries, count);
    EXPECT_EQ(before, Counts());
}

struct StateCase {
    const char* name;
    bool pause;
    bool run;
    OAFilterState after;
};
const StateCase kStateCases[] = {
    {"stopped graph stays stopped", false, false, State_Stopped},
    {"paused graph is paused again", true, false, State_Paused},
    {"running graph runs again", false, true, State_Running},
};

TEST_F(ReconnectTest, NewTypeReachesTheWholeChainInEveryState) {
    for (const StateCase& c : kStateCases) {
        SCOPED_TRACE(c.name);
        CMediaType typeA = VideoType(kFourccA, 64, 48);
        CMediaType typeB = VideoType(kFourccB, 32, 16);
        // The rounds share one fixture, so from the second on the pins are still joined with type
        // B and must be freed for ConnectAll. Breaking the two outputs is enough, as each call
        // also frees the input opposite.
        if (m_source->Pin()->IsConnected()) {
            DisconnectBasePin(m_source->Pin());
            DisconnectBasePin(m_transform->GetPin(1));
        }
        ConnectAll(&typeA);
        if (c.pause) {
            ASSERT_TRUE(SUCCEEDED(m_control->Pause()));
        }
        if (c.run) {
            ASSERT_TRUE(SUCCEEDED(m_control->Run()));
            // Waits until the samples have run out, so that none in flight can disturb the
            // reference counts taken next.
            ASSERT_EQ(EC_COMPLETE, WaitForEnd());
        }
        const std::vector<ULONG> before = Counts();
        EXPECT_EQ(S_OK, ReconnectDownstream(m_graph.Get(), SourceOut(), &typeB));
        EXPECT_EQ(c.after, State());
        // The output can only connect after the input: the sink seeing the new type
        // shows the chain was rebuilt in order.
        EXPECT_EQ(typeB.subtype, ConnectedSubtype(m_transform->GetPin(0)));
        EXPECT_EQ(typeB.subtype, ConnectedSubtype(m_transform->GetPin(1)));
        EXPECT_EQ(typeB.subtype, ConnectedSubtype(m_sink->Pin()));
        EXPECT_EQ(before, Counts()) << "the chain's references all went";
        if (c.run) {
            EXPECT_EQ(EC_COMPLETE, WaitForEnd()) << "samples flow after the restart";
            EXPECT_EQ(MixedSamples().size(), m_sink->Received().size());
        }
        // Connections cannot be changed while the filters are active, and the next round starts by
        // breaking them.
        EXPECT_TRUE(SUCCEEDED(m_control->Stop()));
    }
}

TEST_F(ReconnectTest, UnconnectedPinIsLeftAlone) {
    const std::vector<ULONG> before = Counts();
    EXPECT_EQ(S_OK, ReconnectDownstream(m_graph.Get(), SourceOut(), nullptr));
    EXPECT_FALSE(m_source->Pin()->IsConnected());
    EXPECT_EQ(before, Counts());
    EXPECT_EQ(S_OK, ReconnectConnectedPin(m_graph.Get(), SourceOut()));
    // A null pin is accepted here, whereas ReconnectDownstream answers E_POINTER for one.
    EXPECT_EQ(S_OK, ReconnectConnectedPin(m_graph.Get(), nullptr));
    EXPECT_EQ(before, Counts());
}

TEST_F(ReconnectTest, RefusalsTouchNothing) {
    CMediaType typeA = VideoType(kFourccA, 64, 48);
    CMediaType typeB = VideoType(kFourccB, 32, 16);
    ConnectAll(&typeA);
    const std::vector<ULONG> before = Counts();
    // The sink filter is an IUnknown that is no graph.
    IUnknown* notAGraph = m_sinkRef.Get();
    struct Case {
        const char* name;
        HRESULT expected;
        HRESULT got;
    };
    // The calls run while this table is being filled, before the loop compares anything. For an
    // object without IGraphBuilder the two entry points differ: ReconnectDownstreamInGraph returns
    // E_NOINTERFACE, ReconnectConnectedPin E_UNEXPECTED.
    const Case cases[] = {
        {"null graph", E_POINTER, ReconnectDownstream(nullptr, SourceOut(), &typeB)},
        {"null pin", E_POINTER, ReconnectDownstream(m_graph.Get(), nullptr, &typeB)},
        {"second name, null pin", E_POINTER,
         ReconnectDownstreamPins(m_graph.Get(), nullptr, &typeB)},
        {"no IGraphBuilder", E_NOINTERFACE,
         ReconnectDownstreamInGraph(notAGraph, SourceOut(), &typeB)},
        {"connected pin, no IGraphBuilder", E_UNEXPECTED,
         ReconnectConnectedPin(notAGraph, SourceOut())},
        {"disconnect, null table", E_POINTER, DisconnectPinChain(nullptr, 1)},
        {"reconnect, null graph", E_POINTER, ReconnectPinChain(nullptr, nullptr, nullptr, 1)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, c.got) << c.name;
    }
    PinChainEntry entry = {};
    EXPECT_EQ(E_INVALIDARG, DisconnectPinChain(&entry, 0));
    EXPECT_EQ(E_INVALIDARG, ReconnectPinChain(m_graph.Get(), nullptr, &entry, 0));
    ReleasePinChain(nullptr, 1);
    EXPECT_EQ(typeA.subtype, ConnectedSubtype(m_sink->Pin()));
    EXPECT_EQ(before, Counts());
}

TEST_F(ReconnectTest, ThroughTheGraphsUnknownAndWithNoType) {
    CMediaType typeA = VideoType(kFourccA, 64, 48);
    CMediaType typeB = VideoType(kFourccB, 32, 16);
    ConnectAll(&typeB);
    const std::vector<ULONG> before = Counts();
    // No type: the connection agrees on the source's first proposal, type A.
    EXPECT_EQ(S_OK, ReconnectConnectedPin(m_graph.Get(), SourceOut()));
    EXPECT_EQ(typeA.subtype, ConnectedSubtype(m_transform->GetPin(0)));
    EXPECT_EQ(typeA.subtype, ConnectedSubtype(m_sink->Pin()));
    EXPECT_EQ(S_OK, ReconnectDownstreamInGraph(m_graph.Get(), SourceOut(), &typeB));
    EXPECT_EQ(typeB.subtype, ConnectedSubtype(m_sink->Pin()));
    EXPECT_EQ(before, Counts());
}

TEST_F(ReconnectTest, DisconnectBasePinBreaksBothEnds) {
    CMediaType typeA = VideoType(kFourccA, 64, 48);
    ConnectAll(&typeA);
    DisconnectBasePin(nullptr);
    DisconnectBasePin(m_transform->GetPin(1));
    EXPECT_FALSE(m_transform->GetPin(1)->IsConnected());
    EXPECT_FALSE(m_sink->Pin()->IsConnected());
    EXPECT_TRUE(m_transform->GetPin(0)->IsConnected());
    DisconnectBasePin(m_transform->GetPin(1));  // unconnected: nothing
    // A pin still joined would refuse with VFW_E_ALREADY_CONNECTED, so success shows that both
    // ends are free.
    EXPECT_EQ(S_OK, m_graph->ConnectDirect(TransformOut(), SinkIn(), nullptr));
}

TEST_F(ReconnectTest, EachBranchIsRecordedInFullBeforeTheNextOutputPin) {
    // source -> tee; tee Out1 -> pass-through -> sink; tee Out2 -> second sink.
    CTee* tee = new CTee();
    VtComPtr<IBaseFilter> teeRef(tee);
    CTestSink* sink2 = new CTestSink();
    VtComPtr<IBaseFilter> sink2Ref(sink2);
    ASSERT_EQ(S_OK, m_graph->AddFilter(teeRef.Get(), L"Tee"));
    ASSERT_EQ(S_OK, m_graph->AddFilter(sink2Ref.Get(), L"Second sink"));
    CMediaType typeA = VideoType(kFourccA, 64, 48);
    ASSERT_EQ(S_OK, m_graph->ConnectDirect(SourceOut(), tee->GetPin(0), &typeA));
    ASSERT_EQ(S_OK, m_graph->ConnectDirect(tee->GetPin(1), TransformIn(), nullptr));
    ASSERT_EQ(S_OK, m_graph->ConnectDirect(TransformOut(), SinkIn(), nullptr));
    ASSERT_EQ(S_OK, m_graph->ConnectDirect(tee->GetPin(2), sink2->Pin(), nullptr));
    // The tee is not part of Counts, so its references are followed separately.
    const ULONG teeBefore = RefCount(teeRef.Get());
    const std::vector<ULONG> before = Counts();

    std::vector<PinChainEntry> entries(8);
    int count = 0;
    ASSERT_EQ(S_OK, BuildPinChain(SourceOut(), entries.data(), &count, 8));
    struct Expected {
        IPin* pin;
        IPin* peer;
    };
    // The walk goes to the end of a branch before it turns to the next output: Out1 takes entries
    // 1 and 2, and Out2 follows as entry 3. A filter's input is thus listed ahead of its outputs,
    // the order needed to connect them again.
    const Expected order[] = {
        {SourceOut(), tee->GetPin(0)},
        {tee->GetPin(1), TransformIn()},
        {TransformOut(), SinkIn()},  // Out1's branch in full
        {tee->GetPin(2), sink2->Pin()},
    };
    ASSERT_EQ(4, count);
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(order[i].pin, entries[i].pin) << "entry " << i;
        EXPECT_EQ(order[i].peer, entries[i].peer) << "entry " << i;
    }
    // Must come before the counts are compared below, since the entries hold references on the
    // same filters.
    ReleasePinChain(entries.data(), count);

    CMediaType typeB = VideoType(kFourccB, 32, 16);
    EXPECT_EQ(S_OK, ReconnectDownstream(m_graph.Get(), SourceOut(), &typeB));
    EXPECT_EQ(typeB.subtype, ConnectedSubtype(m_sink->Pin()));
    EXPECT_EQ(typeB.subtype, ConnectedSubtype(sink2->Pin()));
    EXPECT_EQ(teeBefore, RefCount(teeRef.Get()));
    EXPECT_EQ(before, Counts());
    ASSERT_EQ(S_OK, m_graph->RemoveFilter(teeRef.Get()));
    ASSERT_EQ(S_OK, m_graph->RemoveFilter(sink2Ref.Get()));
}

TEST_F(ReconnectTest, GraphThatCannotBeControlledOrStoppedIsLeftAlone) {
    CMediaType typeA = VideoType(kFourccA, 64, 48);
    ConnectAll(&typeA);
    const std::vector<ULONG> before = Counts();
    CMediaType typeB = VideoType(kFourccB, 32, 16);
    struct Case {
        const char* name;
        bool hasControl;
        OAFilterState state;
        HRESULT expected;
        int stops;
        int runs;  // the state it had is asked for again on the way out
        int pauses;
    };
    // Without IMediaControl the call fails before asking for any state change, hence three zeros.
    // With it, Stop is asked for once, the graph does not come to rest, and the earlier state is
    // requested again: Run for a running graph, Pause for a paused one.
    const Case kCases[] = {
        {"no IMediaControl", false, State_Running, E_NOINTERFACE, 0, 0, 0},
        {"running graph that never stops", true, State_Running, VFW_E_NOT_STOPPED, 1, 1, 0},
        {"paused graph that never stops", true, State_Paused, VFW_E_NOT_STOPPED, 1, 0, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CFakeGraph graph(c.hasControl, c.state);
        EXPECT_EQ(c.expected, ReconnectDownstream(&graph, SourceOut(), &typeB));
        EXPECT_EQ(c.stops, graph.Stops());
        EXPECT_EQ(c.runs, graph.Runs());
        EXPECT_EQ(c.pauses, graph.Pauses());
        EXPECT_EQ(c.state, graph.State());
        EXPECT_EQ(1u, graph.Refs()) << "the graph's interfaces all went back";
        EXPECT_EQ(typeA.subtype, ConnectedSubtype(m_sink->Pin())) << "no pin touched";
        EXPECT_EQ(before, Counts());
    }
}

TEST(ReconnectOrphanPin, PinWithoutFilterRestoresTheGraphsStateAndFails) {
    struct Case {
        const char* name;
        OAFilterState state;
        OAFilterState after;
        int runs;
        int pauses;
    };
    const Case kCases[] = {
        {"running graph runs again", State_Running, State_Running, 1, 0},
        {"paused graph is paused again", State_Paused, State_Paused, 0, 1},
        {"stopped graph stays stopped", State_Stopped, State_Stopped, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CFakeGraph graph(true, c.state, true);
        COrphanPin pin;
        // E_FAIL rather than VFW_E_NOT_STOPPED shows that the call got past stopping the graph and
        // failed at the pin, which has no filter to start a chain from. The graph is put back even
        // so.
        EXPECT_EQ(E_FAIL, ReconnectDownstream(&graph, &pin, nullptr));
        EXPECT_EQ(c.after, graph.State());
        EXPECT_EQ(c.runs, graph.Runs());
        EXPECT_EQ(c.pauses, graph.Pauses());
        EXPECT_EQ(1u, graph.Refs());
        EXPECT_EQ(1u, pin.Refs());
    }
}

}  // namespace
