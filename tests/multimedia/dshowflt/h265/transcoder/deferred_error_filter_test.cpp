// The deferred errors in Wine's filter graph: source -> a pass-through whose
// Transform can be told to fail -> sink.
#include "multimedia/dshowflt/h265/transcoder/deferred_error_filter.h"

#include <gtest/gtest.h>
#include <uuids.h>

#include <atomic>
#include <cstring>

#include "baseclasses/base_input_pin.h"
#include "baseclasses/transform_input_pin.h"
#include "graph_fixture.h"
#include "multimedia/dshowflt/h265/transcoder/deferred_error_output_pin.h"

namespace {

// {5A8C1E30-7B41-4C2D-9E11-0D6F3B2A7C01}
const CLSID kClsidFailingPassThrough = {
    0x5a8c1e30, 0x7b41, 0x4c2d, {0x9e, 0x11, 0x0d, 0x6f, 0x3b, 0x2a, 0x7c, 0x01}};
// {5A8C1E30-7B41-4C2D-9E11-0D6F3B2A7C02}
const CLSID kClsidRefusingSink = {
    0x5a8c1e30, 0x7b41, 0x4c2d, {0x9e, 0x11, 0x0d, 0x6f, 0x3b, 0x2a, 0x7c, 0x02}};

// How long a test waits before it takes an event as not coming. A passing check for absence always
// costs this much, whereas kSourceWaitMs is only an upper limit that ends as soon as the result is
// there.
constexpr DWORD kQuietMs = 300;
constexpr DWORD kSourceWaitMs = 5000;

// Copies each sample; a sample of m_failLength bytes fails with m_failResult.
class CFailingPassThrough : public CDeferredErrorFilter {
public:
    CFailingPassThrough()
        : CDeferredErrorFilter(TEXT("Failing pass-through"), nullptr, kClsidFailingPassThrough) {}
    HRESULT CheckInputType(const CMediaType* mtIn) override {
        return mtIn->majortype == MEDIATYPE_Video ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override {
        return mtIn->subtype == mtOut->subtype ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    HRESULT DecideBufferSize(IMemAllocator* pAllocator, ALLOCATOR_PROPERTIES* pprop) override {
        pprop->cBuffers = 1;
        pprop->cbBuffer = kPassThroughBufferSize;
        ALLOCATOR_PROPERTIES actual;
        // The allocator may settle on other values than those asked for, so the size it really
        // gives is checked.
        HRESULT hr = pAllocator->SetProperties(pprop, &actual);
        if (FAILED(hr)) {
            return hr;
        }
        return actual.cbBuffer >= kPassThroughBufferSize ? S_OK : E_FAIL;
    }
    HRESULT GetMediaType(int position, CMediaType* pMediaType) override {
        if (position < 0) {
            return E_INVALIDARG;
        }
        if (position > 0) {
            return VFW_S_NO_MORE_ITEMS;
        }
        // Offers the input pin's current type as the only output type, which is why the input has
        // to be connected first.
        return pMediaType->Set(m_pInput->CurrentMediaType());
    }
    // The call is counted before anything can fail, so m_transforms includes the failed sample.
    // The failure is chosen by length alone, so a test picks a sample by a length that no earlier
    // one has.
    HRESULT Transform(IMediaSample* pIn, IMediaSample* pOut) override {
        ++m_transforms;
        const LONG length = pIn->GetActualDataLength();
        if (length == m_failLength) {
            return m_failResult;
        }
        if (length > pOut->GetSize()) {
            return E_UNEXPECTED;
        }
        BYTE* src = nullptr;
        BYTE* dst = nullptr;
        pIn->GetPointer(&src);
        pOut->GetPointer(&dst);
        if (length > 0) {
            std::memcpy(dst, src, static_cast<size_t>(length));
        }
        return pOut->SetActualDataLength(length);
    }
    // Counts the call and passes it on, so the graph still gets whatever the base class sends.
    HRESULT NotifyGraphOfError(HRESULT hr) override {
        ++m_notified;
        return CDeferredErrorFilter::NotifyGraphOfError(hr);
    }
    // Both casts are unchecked: pin 0 must be the input and pin 1 the deferred error output.
    CBaseInputPin* Input() { return static_cast<CBaseInputPin*>(GetPin(0)); }
    CDeferredErrorOutputPin* Output() { return static_cast<CDeferredErrorOutputPin*>(GetPin(1)); }

    // Atomic because the streaming thread counts while the test reads. The two plain fields below
    // are changed only while the graph is stopped.
    std::atomic<int> m_transforms{0};
    std::atomic<int> m_notified{0};
    // No sample has a negative length, so -1 means that none fails.
    LONG m_failLength = -1;
    HRESULT m_failResult = E_UNEXPECTED;
};

// A sink whose Receive answers m_answer for every sample it takes.
class CRefusingSinkPin : public CBaseInputPin {
public:
    CRefusingSinkPin(CBaseFilter* filter, CCritSec* lock, HRESULT* phr)
        : CBaseInputPin(TEXT("Refusing sink pin"), filter, lock, phr, L"In") {}
    HRESULT CheckMediaType(const CMediaType* pmt) override {
        return pmt->majortype == MEDIATYPE_Video ? S_OK : S_FALSE;
    }
    STDMETHODIMP Receive(IMediaSample* pSample) override {
        // The base class decides first whether the sample may be taken at all. One that it turns
        // away is not counted and gets the base's answer, not m_answer.
        HRESULT hr = CBaseInputPin::Receive(pSample);
        if (hr != S_OK) {
            return hr;
        }
        ++m_received;
        return m_answer;
    }
    STDMETHODIMP EndOfStream() override {
        // Only notes the call. The sink tells the graph nothing, so no completion event comes from
        // it.
        m_eos = true;
        return S_OK;
    }
    std::atomic<int> m_received{0};
    std::atomic<bool> m_eos{false};
    std::atomic<HRESULT> m_answer{E_FAIL};
};

// Owns its single pin and deletes it. The pin shares the filter's lock, so it must not outlive the
// filter.
class CRefusingSink : public CBaseFilter {
public:
    CRefusingSink() : CBaseFilter(TEXT("Refusing sink"), nullptr, &m_lock, kClsidRefusingSink) {
        HRESULT hr = S_OK;
        m_pPin = new CRefusingSinkPin(this, &m_lock, &hr);
    }
    ~CRefusingSink() override { delete m_pPin; }
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? m_pPin : nullptr; }
    CRefusingSinkPin* Pin() { return m_pPin; }

private:
    CCritSec m_lock;
    CRefusingSinkPin* m_pPin = nullptr;
};

// Puts both filters into the graph; each test chooses what to connect. The raw pointers are for
// reaching the test members, while the references beside them keep the objects alive, so the raw
// ones are not to be used after TearDown.
class DeferredErrorTest : public GraphTest {
protected:
    void SetUp() override {
        GraphTest::SetUp();
        m_filter = new CFailingPassThrough();
        m_filterRef.Reset(m_filter);
        m_refusing = new CRefusingSink();
        m_refusingRef.Reset(m_refusing);
        ASSERT_EQ(S_OK, m_graph->AddFilter(m_filterRef.Get(), L"Deferred errors"));
        ASSERT_EQ(S_OK, m_graph->AddFilter(m_refusingRef.Get(), L"Refusing sink"));
    }
    void TearDown() override {
        // The graph is stopped before the references go, so no streaming thread is still inside a
        // filter. The pointer is null if the base SetUp did not get that far.
        if (m_control) {
            m_control->Stop();
        }
        m_filterRef.Reset();
        m_refusingRef.Reset();
        GraphTest::TearDown();
    }
    void ConnectThrough(IPin* sinkIn) {
        CMediaType type = VideoType(kFourccA, 64, 48);
        // Upstream first: the pass-through derives its output type from the type its input was
        // connected with.
        ASSERT_EQ(S_OK, m_graph->ConnectDirect(SourceOut(), m_filter->GetPin(0), &type));
        ASSERT_EQ(S_OK, m_graph->ConnectDirect(m_filter->GetPin(1), sinkIn, nullptr));
    }
    // The source's last Receive result, once its thread has ended with it.
    HRESULT SourceResultOnceDone(HRESULT wanted) {
        DWORD started = GetTickCount();
        // The result is written by the source's thread, so it is polled. The unsigned subtraction
        // survives a wrap of the tick count: from 0xFFFFFFF0 to 0x10 is 32 ms. After a timeout the
        // last value is returned, so the caller's check shows what really came.
        while (m_source->Pin()->m_lastResult != wanted &&
               GetTickCount() - started < kSourceWaitMs) {
            Sleep(5);
        }
        return m_source->Pin()->m_lastResult;
    }
    // Whether an event with `code` arrives within kQuietMs.
    bool EventWithin(LONG wanted) {
        DWORD started = GetTickCount();
        while (GetTickCount() - started < kQuietMs) {
            LONG code = 0;
            LONG_PTR p1 = 0;
            LONG_PTR p2 = 0;
            if (m_event->GetEvent(&code, &p1, &p2, 0) != S_OK) {
                Sleep(5);
                continue;
            }
            // Every event taken is freed, also those with another code. They are gone from the
            // queue afterwards, so a later wait will not see them.
            m_event->FreeEventParams(code, p1, p2);
            if (code == wanted) {
                return true;
            }
        }
        return false;
    }

    CFailingPassThrough* m_filter = nullptr;
    CRefusingSink* m_refusing = nullptr;
    VtComPtr<IBaseFilter> m_filterRef;
    VtComPtr<IBaseFilter> m_refusingRef;
};

TEST_F(DeferredErrorTest, OwnFailureAbortsTheGraphUntilStop) {
    ConnectThrough(SinkIn());
    // The fifth of MixedSamples() is 777 bytes long.
    m_filter->m_failLength = 777;
    ASSERT_TRUE(SUCCEEDED(m_control->Run()));
    LONG_PTR param1 = 0;
    ASSERT_TRUE(WaitForCode(EC_ERRORABORT, &param1));
    EXPECT_EQ(E_UNEXPECTED, static_cast<HRESULT>(param1));
    EXPECT_EQ(E_UNEXPECTED, SourceResultOnceDone(E_UNEXPECTED)) << "the code goes upstream";
    EXPECT_EQ(4, m_source->Pin()->m_delivered.load());
    EXPECT_EQ(5, m_filter->m_transforms.load());
    // The failure is announced once, though end of stream follows it down the same path.
    EXPECT_EQ(1, m_filter->m_notified.load());
    EXPECT_EQ(4u, m_sink->Received().size());
    EXPECT_TRUE(m_sink->GotEndOfStream()) << "end of stream went downstream";

    // A later sample is refused before it reaches the filter.
    IMediaSample* raw = nullptr;
    ASSERT_EQ(S_OK, m_source->Pin()->GetDeliveryBuffer(&raw, nullptr, nullptr, 0));
    VtComPtr<IMediaSample> sample;
    sample.Attach(raw);
    // 10 is not the failing length, so a refusal can only come from the error state the filter is
    // already in.
    sample->SetActualDataLength(10);
    VtComPtr<IMemInputPin> input;
    ASSERT_EQ(S_OK, m_filter->GetPin(0)->QueryInterface(IID_IMemInputPin, input.OutVoid()));
    EXPECT_EQ(VFW_E_RUNTIME_ERROR, input->Receive(sample.Get()));
    EXPECT_EQ(5, m_filter->m_transforms.load());
    // The buffer goes back to its allocator before the graph is stopped.
    sample.Reset();
    input.Reset();

    // After stop and run, samples flow again.
    ASSERT_TRUE(SUCCEEDED(m_control->Stop()));
    EventWithin(0);  // drains what the first run left
    m_filter->m_failLength = -1;
    ASSERT_TRUE(SUCCEEDED(m_control->Run()));
    EXPECT_EQ(EC_COMPLETE, WaitForEnd());
    EXPECT_EQ(MixedSamples().size(), m_sink->Received().size());
    // Still the one from the first run: the second announced nothing.
    EXPECT_EQ(1, m_filter->m_notified.load());
}

TEST_F(DeferredErrorTest, WithNotificationOffTheFailureStillEndsTheStream) {
    ConnectThrough(SinkIn());
    // Switches off only the event to the graph. The source still gets the code, the sink still
    // gets end of stream and the input pin is still marked as failed.
    m_filter->EnableGraphErrorNotification(FALSE);
    // The second of MixedSamples() is 1 byte long.
    m_filter->m_failLength = 1;
    ASSERT_TRUE(SUCCEEDED(m_control->Run()));
    EXPECT_EQ(E_UNEXPECTED, SourceResultOnceDone(E_UNEXPECTED));
    const std::vector<LONG> events = EventsUntilEnd();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(EC_COMPLETE, events.back()) << "the sink saw end of stream";
    for (LONG code : events) {
        EXPECT_NE(EC_ERRORABORT, code);
    }
    EXPECT_TRUE(m_filter->Input()->HasRunTimeError());
    // Only the first sample got through before the failing second.
    EXPECT_EQ(1u, m_sink->Received().size());
}

TEST_F(DeferredErrorTest, DownstreamResultGoesUpstreamUnchangedAndUnannounced) {
    ConnectThrough(m_refusing->Pin());
    struct Case {
        const char* name;
        HRESULT answer;
    };
    // Three different answers, so a result left from the case before cannot be mistaken for the
    // one awaited.
    const Case kCases[] = {
        {"downstream skips (S_FALSE)", S_FALSE},
        {"downstream fails (E_FAIL)", E_FAIL},
        {"downstream is stopping (VFW_E_WRONG_STATE)", VFW_E_WRONG_STATE},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The pin is the same in every case, so its answer and counters are set anew while the
        // graph is stopped.
        m_refusing->Pin()->m_answer = c.answer;
        m_refusing->Pin()->m_received = 0;
        m_refusing->Pin()->m_eos = false;
        ASSERT_TRUE(SUCCEEDED(m_control->Run()));
        EXPECT_EQ(c.answer, SourceResultOnceDone(c.answer));
        // The source gives up after the first answer that is not S_OK, so the sink sees just one
        // sample.
        EXPECT_EQ(1, m_refusing->Pin()->m_received.load());
        EXPECT_FALSE(EventWithin(EC_ERRORABORT));
        EXPECT_FALSE(m_refusing->Pin()->m_eos.load()) << "no end of stream";
        EXPECT_EQ(0, m_filter->m_notified.load());
        EXPECT_FALSE(m_filter->Input()->HasRunTimeError());
        ASSERT_TRUE(SUCCEEDED(m_control->Stop()));
    }
}

// What OnError answers, and whether it tells the graph, after the stores named.
struct StoreCase {
    // A marker is what the storing call itself should answer: one of the two abort codes if
    // something was stored, S_OK if the value was 0. `expected` is what OnError then makes of its
    // argument and the stores.
    const char* name;
    bool storeDownstream;
    HRESULT downstream;
    HRESULT downstreamMarker;
    bool storeOwn;
    HRESULT own;
    HRESULT ownMarker;
    HRESULT onErrorArgument;
    HRESULT expected;
    int notified;
};
// A stored downstream result comes first, then an own failure, then the argument. In the row with
// both, E_FAIL and E_UNEXPECTED are stored and OnError(S_OK) answers E_FAIL with no notice, so a
// stored error counts even when the argument reports success.
const StoreCase kStoreCases[] = {
    {"nothing stored: the argument passes", false, S_OK, S_OK, false, S_OK, S_OK, S_FALSE, S_FALSE,
     0},
    {"downstream error returns unannounced", true, E_FAIL, E_ABORTED_BY_DOWNSTREAM_FILTER, false,
     S_OK, S_OK, E_ABORTED_BY_DOWNSTREAM_FILTER, E_FAIL, 0},
    {"downstream S_FALSE is kept too", true, S_FALSE, E_ABORTED_BY_DOWNSTREAM_FILTER, false, S_OK,
     S_OK, E_ABORTED_BY_DOWNSTREAM_FILTER, S_FALSE, 0},
    {"own failure is announced", false, S_OK, S_OK, true, E_UNEXPECTED, E_ABORTED_BY_THIS_FILTER,
     E_ABORTED_BY_THIS_FILTER, E_UNEXPECTED, 1},
    {"downstream error wins over own", true, E_FAIL, E_ABORTED_BY_DOWNSTREAM_FILTER, true,
     E_UNEXPECTED, E_ABORTED_BY_THIS_FILTER, S_OK, E_FAIL, 0},
    {"storing 0 stores nothing", true, S_OK, S_OK, true, S_OK, S_OK, S_OK, S_OK, 0},
};

// Needs no connected pins, as the stores are called directly. Each case runs twice, on the
// filter's stores and then on the output pin's.
TEST_F(DeferredErrorTest, StoredErrorsAreJudgedOnceByTheFilterAndThePin) {
    for (const StoreCase& c : kStoreCases) {
        SCOPED_TRACE(c.name);
        m_filter->m_notified = 0;
        if (c.storeDownstream) {
            EXPECT_EQ(c.downstreamMarker, m_filter->SetError(c.downstream));
        }
        if (c.storeOwn) {
            EXPECT_EQ(c.ownMarker, m_filter->SetAbortError(c.own));
        }
        EXPECT_EQ(c.expected, m_filter->OnError(c.onErrorArgument));
        EXPECT_EQ(c.notified, m_filter->m_notified.load());
        // The first OnError used up what was stored, so a second one has only its argument to
        // return.
        EXPECT_EQ(S_OK, m_filter->OnError(S_OK)) << "both stores are cleared";
        // An own failure marks the input pin; the mark is removed so that it does not reach the
        // next half or the next case.
        m_filter->Input()->SetRunTimeError(FALSE);

        // The output pin: the same on its own fields, an own failure told to the filter.
        CDeferredErrorOutputPin* pin = m_filter->Output();
        m_filter->m_notified = 0;
        if (c.storeDownstream) {
            EXPECT_EQ(c.downstreamMarker, pin->SetError(c.downstream));
        }
        if (c.storeOwn) {
            EXPECT_EQ(c.ownMarker, pin->SetAbortError(c.own));
        }
        EXPECT_EQ(c.expected, pin->OnError(c.onErrorArgument));
        // The pin keeps no count of its own: its announcement arrives through the filter's
        // NotifyGraphOfError.
        EXPECT_EQ(c.notified, m_filter->m_notified.load());
        EXPECT_EQ(S_OK, pin->OnError(S_OK));
        m_filter->Input()->SetRunTimeError(FALSE);
    }
}

TEST_F(DeferredErrorTest, NewSegmentClearsStoredErrorsAndGoesDownstream) {
    ConnectThrough(SinkIn());
    // Both kinds are stored, so if either survived the new segment, OnError(S_OK) would not answer
    // S_OK.
    m_filter->SetError(E_FAIL);
    m_filter->SetAbortError(E_UNEXPECTED);
    // In units of 100 ns, so 40 ms and 240 ms. Neither is 0, so values the sink never received
    // would not pass by chance.
    constexpr REFERENCE_TIME kStart = 400000;
    constexpr REFERENCE_TIME kStop = 2400000;
    EXPECT_EQ(S_OK, m_filter->GetPin(0)->NewSegment(kStart, kStop, 1.0));
    EXPECT_EQ(S_OK, m_filter->OnError(S_OK));
    EXPECT_EQ(0, m_filter->m_notified.load());
    EXPECT_EQ(kStart, m_sink->Pin()->CurrentStartTime());
    EXPECT_EQ(kStop, m_sink->Pin()->CurrentStopTime());
    // Pausing from stopped clears them as well.
    m_filter->SetAbortError(E_UNEXPECTED);
    ASSERT_TRUE(SUCCEEDED(m_control->Pause()));
    EXPECT_EQ(S_OK, m_filter->OnError(S_OK));
    EXPECT_EQ(0, m_filter->m_notified.load());
}

}  // namespace
