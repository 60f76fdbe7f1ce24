#include "graph_fixture.h"

#include <uuids.h>

namespace {

// Long enough for any run of these small streams, short enough to fail fast.
constexpr LONG kCompletionTimeoutMs = 10000;

}  // namespace

void GraphTest::SetUp() {
    // In the multithreaded apartment a test may call the graph's interfaces from a second thread
    // without marshalling them.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    m_objectsBefore = CUnknown::ObjectsActive();
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_IGraphBuilder, m_graph.OutVoid()));
    ASSERT_EQ(S_OK, m_graph->QueryInterface(IID_IMediaControl, m_control.OutVoid()));
    ASSERT_EQ(S_OK, m_graph->QueryInterface(IID_IMediaEvent, m_event.OutVoid()));

    m_source = new CTestSource();
    // The raw pointer reaches the test class's own members; the reference beside it keeps the
    // object alive.
    m_sourceRef.Reset(m_source);
    m_transform = new CPassThrough();
    m_transformRef.Reset(m_transform);
    m_sink = new CTestSink();
    m_sinkRef.Reset(m_sink);
    m_source->Pin()->m_types = {VideoType(kFourccA, 64, 48), VideoType(kFourccB, 32, 16)};
    m_source->Pin()->m_samples = MixedSamples();

    ASSERT_EQ(S_OK, m_graph->AddFilter(m_sourceRef.Get(), L"Source"));
    ASSERT_EQ(S_OK, m_graph->AddFilter(m_transformRef.Get(), L"Pass-through"));
    ASSERT_EQ(S_OK, m_graph->AddFilter(m_sinkRef.Get(), L"Sink"));
}

void GraphTest::TearDown() {
    // A fatal failure in SetUp still leads here, possibly before m_control was set.
    if (m_control) {
        m_control->Stop();
    }
    m_event.Reset();
    m_control.Reset();
    m_graph.Reset();
    m_sourceRef.Reset();
    m_transformRef.Reset();
    m_sinkRef.Reset();
    // Counts only after the last reference is dropped; an interface that a test forgot to release
    // shows up here.
    EXPECT_EQ(m_objectsBefore, CUnknown::ObjectsActive()) << "every object went with the graph";
    CoUninitialize();
}

void GraphTest::ConnectAll(const AM_MEDIA_TYPE* pmt) {
    // The output pin has no type to offer until the input is connected, so this order is fixed.
    ASSERT_EQ(S_OK, m_graph->ConnectDirect(SourceOut(), TransformIn(), pmt));
    ASSERT_EQ(S_OK, m_graph->ConnectDirect(TransformOut(), SinkIn(), nullptr));
}

LONG GraphTest::WaitForEnd() {
    const std::vector<LONG> codes = EventsUntilEnd();
    if (codes.empty()) {
        return 0;
    }
    // After a timeout the last code may be some other event, which must not pass for an end.
    const LONG last = codes.back();
    return last == EC_COMPLETE || last == EC_ERRORABORT || last == EC_USERABORT ? last : 0;
}

std::vector<LONG> GraphTest::EventsUntilEnd() {
    // Polls the queue: each event is taken off it, so none is left to end the next
    // run's wait at once.
    std::vector<LONG> codes;
    constexpr DWORD kPollMs = 5;
    DWORD started = GetTickCount();
    // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 gives 32 ms.
    while (GetTickCount() - started < static_cast<DWORD>(kCompletionTimeoutMs)) {
        LONG code = 0;
        LONG_PTR p1 = 0;
        LONG_PTR p2 = 0;
        if (m_event->GetEvent(&code, &p1, &p2, 0) != S_OK) {
            Sleep(kPollMs);
            continue;
        }
        m_event->FreeEventParams(code, p1, p2);
        codes.push_back(code);
        if (code == EC_COMPLETE || code == EC_ERRORABORT || code == EC_USERABORT) {
            break;
        }
    }
    return codes;
}

bool GraphTest::WaitForCode(LONG wanted, LONG_PTR* param1) {
    constexpr DWORD kPollMs = 5;
    DWORD started = GetTickCount();
    while (GetTickCount() - started < static_cast<DWORD>(kCompletionTimeoutMs)) {
        LONG code = 0;
        LONG_PTR p1 = 0;
        LONG_PTR p2 = 0;
        if (m_event->GetEvent(&code, &p1, &p2, 0) != S_OK) {
            Sleep(kPollMs);
            continue;
        }
        // p1 is handed out after its event was freed, so callers can use it only where it is a
        // plain number, as with EC_ERRORABORT's HRESULT.
        m_event->FreeEventParams(code, p1, p2);
        if (code == wanted) {
            *param1 = p1;
            return true;
        }
    }
    return false;
}

void GraphTest::RunToCompletion() {
    ASSERT_TRUE(SUCCEEDED(m_control->Run()));
    EXPECT_EQ(EC_COMPLETE, WaitForEnd());
    EXPECT_TRUE(SUCCEEDED(m_control->Stop()));
}

void GraphTest::CycleThroughStates() {
    LONG code = 0;
    LONG_PTR p1 = 0;
    LONG_PTR p2 = 0;
    while (m_event->GetEvent(&code, &p1, &p2, 0) == S_OK) {
        m_event->FreeEventParams(code, p1, p2);
    }
    ASSERT_TRUE(SUCCEEDED(m_control->Pause()));
    ASSERT_TRUE(SUCCEEDED(m_control->Run()));
    EXPECT_EQ(EC_COMPLETE, WaitForEnd());
    // Going from running to paused does not pass through stopped, so this second run starts no new
    // streaming.
    ASSERT_TRUE(SUCCEEDED(m_control->Pause()));
    ASSERT_TRUE(SUCCEEDED(m_control->Run()));
    ASSERT_TRUE(SUCCEEDED(m_control->Stop()));
}

namespace {

struct StopCall {
    const std::function<HRESULT()>* stop;
    HRESULT result;
};

DWORD WINAPI CallStop(void* call) {
    auto* c = static_cast<StopCall*>(call);
    c->result = (*c->stop)();
    return 0;
}

}  // namespace

HRESULT StopReturnsWithin(DWORD ms, const std::function<HRESULT()>& stop) {
    StopCall call = {&stop, E_FAIL};
    HANDLE stopper = CreateThread(nullptr, 0, CallStop, &call, 0, nullptr);
    if (stopper == nullptr) {
        ADD_FAILURE() << "no thread for Stop";
        return E_FAIL;
    }
    const DWORD waited = WaitForSingleObject(stopper, ms);
    CloseHandle(stopper);
    if (waited != WAIT_OBJECT_0) {
        ADD_FAILURE() << "Stop did not return within " << ms << " ms";
        fflush(stdout);
        ExitProcess(3);
    }
    return call.result;
}

std::vector<SampleSpec> MixedSamples() {
    // Times in 100 ns units, 25 frames a second.
    return {
        {PatternBytes(100, 1), true, true, 0, 400000, true, true, false, std::nullopt},
        {PatternBytes(1, 2), true, true, 400000, 800000, false, false, false, std::nullopt},
        {PatternBytes(kPassThroughBufferSize, 3), true, false, 800000, 0, false, false, false,
         std::nullopt},
        {PatternBytes(0, 4), false, false, 0, 0, true, false, false, std::nullopt},
        {PatternBytes(777, 5), true, true, 1600000, 2000000, false, true, true, std::nullopt},
        {PatternBytes(2048, 6), true, true, 2000000, 2400000, true, false, false, std::nullopt},
    };
}
