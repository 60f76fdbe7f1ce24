// The base classes in Wine's real filter graph manager: test source -> pass-through
// CTransformFilter -> test sink.
#include <gtest/gtest.h>

#include <algorithm>

#include "graph_fixture.h"
#include "platform/dshow_guids.h"

namespace {

// Pairs sent and received samples by index, so a sample that is lost, doubled or out of order
// fails just as a changed one does.
void ExpectArrivedIntact(const std::vector<SampleSpec>& sent,
                         const std::vector<ReceivedSample>& received) {
    // The loop reads both vectors with one index, so unequal lengths have to end the comparison
    // here. ASSERT_EQ returns from this helper only; the calling test goes on.
    ASSERT_EQ(sent.size(), received.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "sample " << i);
        const SampleSpec& s = sent[i];
        const ReceivedSample& r = received[i];
        EXPECT_EQ(s.bytes, r.bytes);
        // Without a time there are no start and stop values to compare, so only the result code
        // counts. With a start alone, 100 is expected to read back as 100 to 101.
        if (!s.hasTime) {
            EXPECT_EQ(VFW_E_SAMPLE_TIME_NOT_SET, r.timeResult);
        } else if (!s.hasStop) {
            // IMediaSample::GetTime: a start without a stop reads as start + 1.
            EXPECT_EQ(VFW_S_NO_STOP_TIME, r.timeResult);
            EXPECT_EQ(s.start, r.start);
            EXPECT_EQ(s.start + 1, r.stop);
        } else {
            EXPECT_EQ(S_OK, r.timeResult);
            EXPECT_EQ(s.start, r.start);
            EXPECT_EQ(s.stop, r.stop);
        }
        EXPECT_EQ(s.sync, r.sync);
        EXPECT_EQ(s.discontinuity, r.discontinuity);
        EXPECT_EQ(s.preroll, r.preroll);
    }
}

// Answers the type a pin is connected with. When the pin has none, the result stays a
// default-constructed CMediaType.
CMediaType ConnectionType(IPin* pin) {
    AM_MEDIA_TYPE mt;
    CMediaType result;
    if (pin->ConnectionMediaType(&mt) == S_OK) {
        // The copy has to come before FreeMediaType, which frees the format block that
        // ConnectionMediaType allocated for mt. The structure itself is on the stack and needs no
        // freeing.
        result = mt;
        FreeMediaType(mt);
    }
    return result;
}

// Compares the three GUIDs and the format block; the sample size and the two flags of
// AM_MEDIA_TYPE are left out. The lengths are compared before memcmp, and && stops at a
// difference, so memcmp never reads past the shorter block.
bool SameTypeBytes(const CMediaType& a, const CMediaType& b) {
    return *a.Type() == *b.Type() && *a.Subtype() == *b.Subtype() &&
           *a.FormatType() == *b.FormatType() && a.FormatLength() == b.FormatLength() &&
           std::memcmp(a.Format(), b.Format(), a.FormatLength()) == 0;
}

TEST_F(GraphTest, EverySampleArrivesIntactInOrder) {
    ConnectAll(nullptr);
    RunToCompletion();
    EXPECT_TRUE(m_sink->GotEndOfStream());
    ExpectArrivedIntact(m_source->Pin()->m_samples, m_sink->Received());
    // One start and one stop for the whole run: neither a sample nor the end of stream may restart
    // streaming.
    EXPECT_EQ(1, m_transform->m_starts);
    EXPECT_EQ(1, m_transform->m_stops);
}

TEST_F(GraphTest, ConnectionTypeFollowsTheRequest) {
    // The source offers A (64 x 48), then B (32 x 16); the pass-through's input
    // pin proposes nothing, so the source's own list decides.
    CMediaType a = VideoType(kFourccA, 64, 48);
    // B is second in the source's list, so a case that expects B can pass only if the request was
    // taken into account.
    CMediaType b = VideoType(kFourccB, 32, 16);
    CMediaType subtypeB;
    subtypeB.InitMediaType();
    GUID guidB = FourccSubtype(kFourccB);
    // GUID_NULL works as a wildcard in a requested type, which leaves the subtype as the only
    // condition.
    subtypeB.SetSubtype(&guidB);  // major type and format type left GUID_NULL
    CMediaType videoOnly(&MEDIATYPE_Video);
    // The cases hold pointers to the local types above, which therefore have to outlive the loop.
    struct Case {
        const char* name;
        const AM_MEDIA_TYPE* request;
        const CMediaType* expected;
    };
    const Case kCases[] = {
        {"no type: the first the source offers", nullptr, &a},
        {"a full type: exactly that type", &b, &b},
        {"only a subtype: the offered type with that subtype", &subtypeB, &b},
        {"only the major type: the first offered that matches", &videoOnly, &a},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(S_OK, m_graph->ConnectDirect(SourceOut(), TransformIn(), c.request));
        // The input is connected first, because the output has no type to propose before that.
        ASSERT_EQ(S_OK, m_graph->ConnectDirect(TransformOut(), SinkIn(), nullptr));
        EXPECT_TRUE(SameTypeBytes(*c.expected, ConnectionType(SourceOut())));
        EXPECT_TRUE(SameTypeBytes(*c.expected, ConnectionType(TransformIn())));
        EXPECT_TRUE(SameTypeBytes(*c.expected, ConnectionType(SinkIn())))
            << "the output proposes the input's type";
        RunToCompletion();
        ExpectArrivedIntact(m_source->Pin()->m_samples, m_sink->Received());
        // Disconnect breaks only the side it is given, so both pins of both connections are named.
        // A pin left connected would make the next case's ConnectDirect fail. RunToCompletion has
        // already stopped the graph, which disconnecting requires.
        EXPECT_EQ(S_OK, m_graph->Disconnect(TransformOut()));
        EXPECT_EQ(S_OK, m_graph->Disconnect(SinkIn()));
        EXPECT_EQ(S_OK, m_graph->Disconnect(SourceOut()));
        EXPECT_EQ(S_OK, m_graph->Disconnect(TransformIn()));
    }
}

TEST_F(GraphTest, ReceivingPinsTypesAreTriedFirst) {
    ASSERT_EQ(S_OK, m_graph->ConnectDirect(SourceOut(), TransformIn(), nullptr));
    // The pass-through takes any output type with the input's subtype (A), so of
    // the sink's proposals B is refused and the larger A taken, before the
    // pass-through's own proposal (the input type, 64 x 48) is tried.
    CMediaType largeA = VideoType(kFourccA, 640, 480);
    // B stands first on purpose: the connection has to get past a refused proposal to reach the
    // large A.
    m_sink->Pin()->m_proposed = {VideoType(kFourccB, 32, 16), largeA};
    ASSERT_EQ(S_OK, m_graph->ConnectDirect(TransformOut(), SinkIn(), nullptr));
    EXPECT_TRUE(SameTypeBytes(largeA, ConnectionType(SinkIn())));
    EXPECT_TRUE(SameTypeBytes(largeA, ConnectionType(TransformOut())));
}

TEST_F(GraphTest, RefusedTypesLeaveThePinsUnconnected) {
    CMediaType refused = VideoType(kFourccRefused, 64, 48);
    // The refused type becomes the only one on offer, so the graph has nothing to fall back on.
    m_source->Pin()->m_types = {refused};

    // Through the graph only failure is checked; the direct pin calls below check the exact codes.
    EXPECT_TRUE(FAILED(m_graph->ConnectDirect(SourceOut(), TransformIn(), nullptr)));
    EXPECT_EQ(VFW_E_TYPE_NOT_ACCEPTED, SourceOut()->Connect(TransformIn(), &refused))
        << "CheckInputType refuses it, so ReceiveConnection does";
    CMediaType other = VideoType(kFourccA, 64, 48);
    // The pass-through would take this type, so the refusal here comes from the source's list,
    // which now holds only the refused type.
    EXPECT_EQ(VFW_E_TYPE_NOT_ACCEPTED, SourceOut()->Connect(TransformIn(), &other))
        << "a type the source itself does not offer";

    EXPECT_EQ(VFW_E_INVALID_DIRECTION, TransformIn()->Connect(SinkIn(), &other))
        << "input to input";
    EXPECT_EQ(VFW_E_INVALID_DIRECTION, SinkIn()->ReceiveConnection(TransformIn(), &other));

    // A value that is neither null nor a real pin, and is never dereferenced: the null check below
    // then proves that ConnectedTo cleared the pointer although it failed.
    IPin* peer = reinterpret_cast<IPin*>(1);
    EXPECT_EQ(VFW_E_NOT_CONNECTED, SourceOut()->ConnectedTo(&peer));
    EXPECT_EQ(nullptr, peer);
    EXPECT_EQ(VFW_E_NOT_CONNECTED, TransformIn()->ConnectedTo(&peer));
    AM_MEDIA_TYPE mt;
    EXPECT_EQ(VFW_E_NOT_CONNECTED, TransformIn()->ConnectionMediaType(&mt));
}

TEST_F(GraphTest, OutputConnectsOnlyAfterTheInput) {
    EXPECT_TRUE(FAILED(m_graph->ConnectDirect(TransformOut(), SinkIn(), nullptr)));
    VtComPtr<IEnumMediaTypes> types;
    ASSERT_EQ(S_OK, TransformOut()->EnumMediaTypes(types.Out()));
    AM_MEDIA_TYPE* mt = nullptr;
    // Starts at 5 so that the zero below shows that Next wrote the count. S_FALSE means fewer
    // types than asked for, here none.
    ULONG fetched = 5;
    EXPECT_EQ(S_FALSE, types->Next(1, &mt, &fetched));
    EXPECT_EQ(0u, fetched);
    // The same type is asked about again after ConnectAll, so the change from S_FALSE to S_OK is
    // due to the connection alone.
    EXPECT_EQ(S_FALSE, TransformOut()->QueryAccept(&m_source->Pin()->m_types[0]));

    ConnectAll(nullptr);
    EXPECT_EQ(S_OK, TransformOut()->QueryAccept(&m_source->Pin()->m_types[0]));
}

TEST_F(GraphTest, ConnectionsWaitForStop) {
    ConnectAll(nullptr);
    // Pause may answer S_FALSE while filters are still on their way to the paused state, so any
    // success code will do.
    ASSERT_TRUE(SUCCEEDED(m_control->Pause()));
    EXPECT_EQ(VFW_E_NOT_STOPPED, TransformIn()->Disconnect());
    // The pin is both connected and not stopped here; the answer names the connection.
    EXPECT_EQ(VFW_E_ALREADY_CONNECTED, SourceOut()->Connect(TransformIn(), nullptr));
    ASSERT_TRUE(SUCCEEDED(m_control->Stop()));
}

TEST_F(GraphTest, PauseRunStopRepeated) {
    ConnectAll(nullptr);
    constexpr int kRounds = 3;
    // Rounds count from 1 so that the round number is also the expected total of starts and stops,
    // which add up over the rounds.
    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        ASSERT_NO_FATAL_FAILURE(CycleThroughStates());
        // Exactly one run's samples are expected, so the sink's record must not carry over from
        // the round before.
        ExpectArrivedIntact(m_source->Pin()->m_samples, m_sink->Received());
        EXPECT_EQ(round, m_transform->m_starts) << "StartStreaming once per run from stopped";
        EXPECT_EQ(round, m_transform->m_stops);
        FILTER_STATE state;
        // With a timeout of 0, S_OK says that the change of state is already complete; one still
        // under way would answer VFW_S_STATE_INTERMEDIATE.
        EXPECT_EQ(S_OK, m_transform->GetState(0, &state));
        EXPECT_EQ(State_Stopped, state);
    }
}

TEST_F(GraphTest, StopWhileDeliveryWaitsForABuffer) {
    // The sink keeps every sample, so the pass-through's single output buffer
    // never comes back and its second delivery waits in GetBuffer.
    m_sink->SetHold(true);
    ConnectAll(nullptr);
    ASSERT_TRUE(SUCCEEDED(m_control->Run()));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(m_sink->FirstSampleEvent(), 5000));
    Sleep(200);  // time for the next delivery to reach GetBuffer
    EXPECT_EQ(1u, m_sink->Received().size());

    // Stop can finish only if the delivery waiting in GetBuffer is let go, which decommitting the
    // allocator does. The wait is bounded because a failure here would otherwise hang the test.
    StopReturnsWithin(5000, [this] { return m_control->Stop(); });
    EXPECT_EQ(1u, m_sink->Received().size());
    EXPECT_FALSE(m_source->Pin()->m_sentEndOfStream) << "the run ended early";

    // A new run after the decommit delivers everything again.
    m_sink->SetHold(false);
    RunToCompletion();
    // The sample kept from the halted run must be gone from the record, or the count would be one
    // too high.
    ExpectArrivedIntact(m_source->Pin()->m_samples, m_sink->Received());
}

TEST_F(GraphTest, SkippedSamplesReportOneQualityChange) {
    // Lengths 1 and 777 are samples 1 and 4 of the mixed run.
    m_transform->m_skipLengths = {1, 777};
    ConnectAll(nullptr);
    ASSERT_TRUE(SUCCEEDED(m_control->Run()));
    // Collected before Stop, so that the run reaches its own end and the last code tells how it
    // ended.
    std::vector<LONG> codes = EventsUntilEnd();
    ASSERT_TRUE(SUCCEEDED(m_control->Stop()));
    // The graph adds events of its own (EC_CLOCK_CHANGED), so count ours.
    EXPECT_EQ(1, std::count(codes.begin(), codes.end(), static_cast<LONG>(EC_QUALITY_CHANGE)))
        << "one EC_QUALITY_CHANGE per run, however many skips";
    // back() on an empty vector is undefined, so a run without events has to end the test here.
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(EC_COMPLETE, codes.back());
    const std::vector<SampleSpec>& sent = m_source->Pin()->m_samples;
    // Of the six samples, 1 and 4 are skipped, which leaves 0, 2, 3 and 5 in their old order.
    ExpectArrivedIntact({sent[0], sent[2], sent[3], sent[5]}, m_sink->Received());
    EXPECT_EQ(static_cast<int>(sent.size()), m_source->Pin()->m_delivered)
        << "a skip is no failure upstream";
}

TEST_F(GraphTest, TransformFailureGoesBackUpstream) {
    m_transform->m_failLength = 777;  // sample 4
    ConnectAll(nullptr);
    ASSERT_TRUE(SUCCEEDED(m_control->Run()));
    DWORD started = GetTickCount();
    // The source's last result is polled for up to five seconds. The unsigned subtraction stays
    // right when the tick count wraps: from 0xFFFFFFF0 to 0x10 gives 0x20, or 32 ms.
    while (m_source->Pin()->m_lastResult == S_OK && GetTickCount() - started < 5000) {
        Sleep(5);
    }
    ASSERT_TRUE(SUCCEEDED(m_control->Stop()));
    EXPECT_EQ(E_UNEXPECTED, m_source->Pin()->m_lastResult);
    // Samples 0 to 3 were delivered; the failing sample 4 is not counted and sample 5 is not sent.
    EXPECT_EQ(4, m_source->Pin()->m_delivered);
    const std::vector<SampleSpec>& sent = m_source->Pin()->m_samples;
    ExpectArrivedIntact({sent[0], sent[1], sent[2], sent[3]}, m_sink->Received());
}

TEST_F(GraphTest, RefusedTypeChangeEndsTheStream) {
    // The third sample changes to a type the pass-through's CheckInputType refuses.
    std::vector<SampleSpec>& samples = m_source->Pin()->m_samples;
    // samples refers to the source's own vector, so this change, and the reset further down, alter
    // what the source sends.
    samples[2].newType = VideoType(kFourccRefused, 64, 48);
    ConnectAll(nullptr);
    ASSERT_TRUE(SUCCEEDED(m_control->Run()));
    LONG_PTR param1 = 0;
    ASSERT_TRUE(WaitForCode(EC_ERRORABORT, &param1));
    // The event's first parameter carries the HRESULT, widened to LONG_PTR. It gives the reason
    // for the refusal, while the source gets VFW_E_INVALIDMEDIATYPE from its delivery.
    EXPECT_EQ(VFW_E_TYPE_NOT_ACCEPTED, static_cast<HRESULT>(param1));
    ASSERT_TRUE(SUCCEEDED(m_control->Stop()));
    EXPECT_EQ(VFW_E_INVALIDMEDIATYPE, m_source->Pin()->m_lastResult);
    EXPECT_TRUE(m_sink->GotEndOfStream()) << "the stream ends downstream too";
    ExpectArrivedIntact({samples[0], samples[1]}, m_sink->Received());
    EXPECT_FALSE(m_transform->GetPin(0)->HasRunTimeError()) << "stopping clears it";

    // After the stop, a run without the change delivers everything.
    samples[2].newType.reset();
    RunToCompletion();
    ExpectArrivedIntact(samples, m_sink->Received());
}

TEST_F(GraphTest, ReceiveCanBlockFollowsDownstream) {
    VtComPtr<IMemInputPin> transformIn;
    ASSERT_EQ(S_OK, TransformIn()->QueryInterface(IID_IMemInputPin, transformIn.OutVoid()));
    VtComPtr<IMemInputPin> sinkIn;
    ASSERT_EQ(S_OK, SinkIn()->QueryInterface(IID_IMemInputPin, sinkIn.OutVoid()));
    EXPECT_EQ(S_OK, sinkIn->ReceiveCanBlock()) << "a renderer may block";
    // The answer depends on what lies downstream, so the same pin is asked before and after the
    // output is connected.
    EXPECT_EQ(S_FALSE, transformIn->ReceiveCanBlock()) << "no output connected";
    ConnectAll(nullptr);
    EXPECT_EQ(S_OK, transformIn->ReceiveCanBlock()) << "it delivers to the renderer";
}

TEST_F(GraphTest, FlushAndNewSegmentGoDownstream) {
    ConnectAll(nullptr);
    // With no samples in flight, the flush and the segment sent from the test's thread do not mix
    // with a delivery.
    m_source->Pin()->m_samples.clear();  // nothing to push; end of stream at once
    ASSERT_TRUE(SUCCEEDED(m_control->Pause()));
    EXPECT_EQ(S_OK, TransformIn()->BeginFlush());
    EXPECT_TRUE(m_sink->Pin()->IsFlushing());
    EXPECT_EQ(S_OK, TransformIn()->EndFlush());
    EXPECT_FALSE(m_sink->Pin()->IsFlushing());
    // Three different values, so that swapped arguments would show; 2.0 also differs from the
    // normal rate of 1.0.
    EXPECT_EQ(S_OK, TransformIn()->NewSegment(1000, 5000, 2.0));
    EXPECT_EQ(1000, m_sink->Pin()->CurrentStartTime());
    EXPECT_EQ(5000, m_sink->Pin()->CurrentStopTime());
    EXPECT_EQ(2.0, m_sink->Pin()->CurrentRate());
    ASSERT_TRUE(SUCCEEDED(m_control->Stop()));
}

TEST_F(GraphTest, FilterInfoComesFromTheGraph) {
    FILTER_INFO info;
    ASSERT_EQ(S_OK, m_transformRef->QueryFilterInfo(&info));
    EXPECT_STREQ(L"Pass-through", info.achName);
    EXPECT_NE(nullptr, info.pGraph);
    if (info.pGraph != nullptr) {
        // QueryFilterInfo adds a reference to the graph it returns, which the caller has to
        // release.
        info.pGraph->Release();
    }
    VtComPtr<IPin> found;
    EXPECT_EQ(S_OK, m_transformRef->FindPin(L"XForm Out", found.Out()));
    EXPECT_EQ(TransformOut(), found.Get());
    EXPECT_EQ(VFW_E_NOT_FOUND, m_transformRef->FindPin(L"Nowhere", found.Out()));
    PIN_INFO pin;
    ASSERT_EQ(S_OK, TransformIn()->QueryPinInfo(&pin));
    EXPECT_STREQ(L"XForm In", pin.achName);
    EXPECT_EQ(PINDIR_INPUT, pin.dir);
    EXPECT_EQ(m_transformRef.Get(), pin.pFilter);
    // The filter in PIN_INFO comes with a reference of its own, as the graph in FILTER_INFO does.
    pin.pFilter->Release();
    LPWSTR id = nullptr;
    ASSERT_EQ(S_OK, TransformIn()->QueryId(&id));
    EXPECT_STREQ(L"XForm In", id);
    // QueryId allocates the string with the COM task allocator, so it is freed with CoTaskMemFree.
    CoTaskMemFree(id);
}

// IAMovieSetup is every filter's; one without a registration record has nothing to add
// to the filter category or take out of it.
TEST_F(GraphTest, FilterWithoutARecordHasNothingToRegister) {
    VtComPtr<IAMovieSetup> setup;
    ASSERT_EQ(S_OK, m_transformRef->QueryInterface(IID_IAMovieSetup, setup.OutVoid()));
    // S_FALSE is still a success code, so a caller that tests SUCCEEDED does not take this for an
    // error.
    EXPECT_EQ(S_FALSE, setup->Register());
    EXPECT_EQ(S_FALSE, setup->Unregister());
}

}  // namespace
