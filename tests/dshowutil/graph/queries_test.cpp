// Pin, graph and sample queries in Wine's filter graph (source -> pass-through -> sink
// of the tests' own filters); each test checks that every reference taken was given
// back.
#include <gtest/gtest.h>

#include <dshow.h>
#include <ocidl.h>
#include <servprov.h>

#include "baseclasses/media_sample.h"
#include "dshowutil/system/com_helpers.h"
#include "dshowutil/graph/graph_queries.h"
#include "dshowutil/graph/pin_queries.h"
#include "dshowutil/graph/sample_properties.h"
#include "graph_fixture.h"
#include "test_types.h"

namespace {

// Checks small queries and helpers against filters, samples and COM objects whose answers the test
// controls. The fixture tests bring a graph into the wanted shape, call CountReferences, run the
// queries, and leave TearDown to compare the counts. The sample, site, seeking and message tests
// need no graph: they work on stack objects or the thread's own queue, and read failures and
// reference counts directly. Output variables are often seeded with a value that the call must
// overwrite.
class QueriesTest : public GraphTest {
protected:
    // The references held once the graph is as the test wants it; the queries must
    // give back every one they take.
    void CountReferences() {
        counted_ = true;
        sinkRefs_ = GetRefCount(m_sinkRef.Get());
        sourceRefs_ = GetRefCount(m_sourceRef.Get());
        graphRefs_ = GetRefCount(m_graph.Get());
    }
    void TearDown() override {
        // Without a call to CountReferences the saved counts are still 0 and would not match live
        // objects. The comparison runs ahead of the base teardown, so it sees the graph as the
        // test left it.
        if (counted_) {
            EXPECT_EQ(sinkRefs_, GetRefCount(m_sinkRef.Get()));
            EXPECT_EQ(sourceRefs_, GetRefCount(m_sourceRef.Get()));
            EXPECT_EQ(graphRefs_, GetRefCount(m_graph.Get()));
        }
        GraphTest::TearDown();
    }
    bool counted_ = false;
    ULONG sinkRefs_ = 0, sourceRefs_ = 0, graphRefs_ = 0;
};

TEST_F(QueriesTest, UnconnectedPins) {
    CountReferences();
    EXPECT_EQ(MEDIA_CLASS_NONE, GetPinMediaClass(SinkIn()));
    // 99 is a value the call must not leave in place: reading 0 afterwards proves that the failing
    // query resets the output itself.
    double fps = 99;
    EXPECT_EQ(VFW_E_NOT_CONNECTED, GetPinFrameRate(SinkIn(), &fps));
    EXPECT_EQ(0, fps);
    fps = 99;
    // The source has no input pin: no connected video input gives a rate.
    EXPECT_EQ(VFW_E_NOT_CONNECTED, GetFilterInputFrameRate(m_sourceRef.Get(), &fps));
    EXPECT_EQ(0, fps);
    EXPECT_EQ(E_POINTER, GetPinFrameRate(nullptr, &fps));
}

TEST_F(QueriesTest, ConnectedPinsAndFilters) {
    CMediaType type = VideoType(kFourccA, 64, 48);  // 400000 units a frame
    ConnectAll(&type);
    CountReferences();
    EXPECT_EQ(MEDIA_CLASS_VIDEO, GetPinMediaClass(SinkIn()));
    double fps = 0;
    EXPECT_EQ(S_OK, GetPinFrameRate(SinkIn(), &fps));
    // Frame times are in 100 ns units, 10000000 to a second: 10000000 / 400000 = 25.
    EXPECT_DOUBLE_EQ(25.0, fps);
    EXPECT_EQ(S_OK, GetFilterInputFrameRate(m_sinkRef.Get(), &fps));
    EXPECT_DOUBLE_EQ(25.0, fps);

    BSTR name = GetPinFilterName(SinkIn());
    // Ends the test on null, as the comparison below needs a real string. The string belongs to
    // the caller, hence SysFreeString.
    ASSERT_NE(nullptr, name);
    EXPECT_STREQ(L"Sink", name);
    SysFreeString(name);
    EXPECT_TRUE(PinFilterNameEquals(SinkIn(), L"Sink"));
    EXPECT_FALSE(PinFilterNameEquals(SinkIn(), L"sink"));
    EXPECT_EQ(RENDERER_OTHER, GetPinRendererKind(SinkIn()));

    CLSID sinkClass, fromPin;
    // Both CLSIDs are uninitialised until their calls succeed, so a failure must end the test
    // before they are compared.
    ASSERT_EQ(S_OK, m_sinkRef->GetClassID(&sinkClass));
    ASSERT_EQ(S_OK, GetPinFilterClassID(SinkIn(), &fromPin));
    EXPECT_EQ(sinkClass, fromPin);
    EXPECT_TRUE(GraphHasFilterOfClass(m_graph.Get(), sinkClass));
    EXPECT_FALSE(GraphHasFilterOfClass(m_graph.Get(), CLSID_VornSiblingMuxer));
    EXPECT_FALSE(GraphHasSiblingFilter(m_graph.Get()));
    // A null graph counts as having no such filter, not as an error.
    EXPECT_FALSE(GraphHasSiblingFilter(nullptr));
    EXPECT_FALSE(IsSiblingSourceInGraph(m_graph.Get()));
    EXPECT_FALSE(IsSiblingSourceInGraph(nullptr));
}

TEST_F(QueriesTest, FrameTimeZeroIsTheDefaultRate) {
    CMediaType type = VideoType(kFourccA, 64, 48);
    reinterpret_cast<VIDEOINFOHEADER*>(type.pbFormat)->AvgTimePerFrame = 0;
    // The source must offer the altered type as well; its usual proposals are replaced so that it
    // has no other frame time to agree on.
    m_source->Pin()->m_types = {type};
    ConnectAll(&type);
    CountReferences();
    double fps = 0;
    EXPECT_EQ(S_OK, GetPinFrameRate(SinkIn(), &fps));
    // A frame time of 0 is read as 333333 units, which gives about 30.00003 and not exactly 30, so
    // the expected value is computed the same way.
    EXPECT_DOUBLE_EQ(10000000.0 / 333333, fps);
}

TEST_F(QueriesTest, SiblingSourceByName) {
    CTestSource* other = new CTestSource();
    VtComPtr<IBaseFilter> ref(other);
    ASSERT_EQ(S_OK, m_graph->AddFilter(ref.Get(), kVornSiblingSourceName));
    CountReferences();
    EXPECT_TRUE(IsSiblingSourceInGraph(m_graph.Get()));
    EXPECT_EQ(S_OK, m_graph->RemoveFilter(ref.Get()));
}

// A sample whose flag queries and buffer can be made to fail.
class CFaultySample : public CMediaSample {
public:
    using CMediaSample::CMediaSample;
    STDMETHODIMP IsPreroll() override { return failPreroll ? E_FAIL : CMediaSample::IsPreroll(); }
    bool failPreroll = false;
};

TEST(SamplePropertiesTest, CopiesWhatTheMaskSelects) {
    BYTE from[16] = {1, 2, 3, 4, 5, 6, 7, 8};
    BYTE to[16] = {};
    CFaultySample src(nullptr, from, sizeof(from));
    CMediaSample dst(nullptr, to, sizeof(to));
    REFERENCE_TIME start = 100;
    src.SetTime(&start, nullptr);  // a start alone: GetTime answers VFW_S_NO_STOP_TIME
    src.SetSyncPoint(TRUE);
    src.SetActualDataLength(8);
    // The selected properties leave out the data, so to[0] stays 0 although the source holds 8
    // valid bytes.
    EXPECT_EQ(S_OK, CopySampleProperties(&src, &dst, 0x21));
    REFERENCE_TIME s, e;
    EXPECT_EQ(VFW_E_SAMPLE_TIME_NOT_SET, dst.GetTime(&s, &e)) << "times need GetTime's S_OK";
    EXPECT_EQ(S_OK, dst.IsSyncPoint());
    EXPECT_EQ(0, to[0]);

    REFERENCE_TIME stop = 200;
    src.SetTime(&start, &stop);
    src.SetDiscontinuity(TRUE);
    EXPECT_EQ(S_OK, CopySampleProperties(&src, &dst, 0x7F));
    EXPECT_EQ(S_OK, dst.GetTime(&s, &e));
    EXPECT_EQ(100, s);
    EXPECT_EQ(200, e);
    EXPECT_EQ(S_OK, dst.IsDiscontinuity());
    EXPECT_EQ(S_FALSE, dst.IsPreroll());
    EXPECT_EQ(8, dst.GetActualDataLength());
    EXPECT_EQ(0, memcmp(from, to, 8));

    // The discontinuity is still set on the source from the step before and is cleared on the
    // destination. If the copy went on past the failed preroll query, the destination would answer
    // S_OK again. The sample's E_FAIL comes back as E_UNEXPECTED.
    src.failPreroll = true;
    dst.SetDiscontinuity(FALSE);
    EXPECT_EQ(E_UNEXPECTED, CopySampleProperties(&src, &dst, 0x18));
    EXPECT_EQ(S_FALSE, dst.IsDiscontinuity()) << "nothing after the failed query";
}

TEST(SamplePropertiesTest, DataLongerThanTheDestination) {
    BYTE from[32];
    memset(from, 0xAB, sizeof(from));
    BYTE to[17];
    memset(to, 0, sizeof(to));
    CMediaSample src(nullptr, from, sizeof(from));
    CMediaSample dst(nullptr, to, 16);  // to[16] lies past the destination's buffer
    // One byte more than the destination's 16. The copy is refused as a whole: to[0] still 0 rules
    // out a copy cut short at the limit.
    src.SetActualDataLength(17);
    EXPECT_EQ(VFW_E_BUFFER_OVERFLOW, CopySampleProperties(&src, &dst, SAMPLE_COPY_DATA));
    EXPECT_EQ(0, to[0]);
    EXPECT_EQ(0, to[16]);
    // Exactly full is allowed: the last byte, to[15], is written and to[16] is not.
    src.SetActualDataLength(16);
    EXPECT_EQ(S_OK, CopySampleProperties(&src, &dst, SAMPLE_COPY_DATA));
    EXPECT_EQ(0xAB, to[15]);
    EXPECT_EQ(0, to[16]);
}

// An object with a site: the site may or may not provide services, the object does.
class CSited : public IObjectWithSite, public IServiceProvider {
public:
    // The site is held without a reference, so it must outlive this object, and its count shows
    // just what the helper took.
    explicit CSited(IUnknown* site) : site_(site) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown || riid == IID_IObjectWithSite) {
            *ppv = static_cast<IObjectWithSite*>(this);
        } else if (riid == IID_IServiceProvider) {
            *ppv = static_cast<IServiceProvider*>(this);
        } else {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    STDMETHODIMP SetSite(IUnknown*) override { return E_NOTIMPL; }
    STDMETHODIMP GetSite(REFIID riid, void** ppv) override {
        return site_ ? site_->QueryInterface(riid, ppv) : E_FAIL;
    }
    STDMETHODIMP QueryService(REFGUID, REFIID, void** ppv) override {
        // Counted whatever the answer, which lets a test tell whether the site or the object was
        // asked.
        ++asked;
        *ppv = nullptr;
        return answer;
    }
    ULONG refs = 1;
    int asked = 0;
    HRESULT answer = E_NOINTERFACE;

private:
    IUnknown* site_;
};

TEST(ComHelpersTest, QueryServiceFromSite) {
    CSited siteProvider(nullptr);
    // Differs from withSite's default of E_NOINTERFACE, so the returned code shows which object
    // answered.
    siteProvider.answer = E_ACCESSDENIED;
    // The cast picks one base: CSited inherits IUnknown along two paths, so a direct conversion
    // would be ambiguous.
    CSited withSite(static_cast<IObjectWithSite*>(&siteProvider));
    void* out = nullptr;
    EXPECT_EQ(E_ACCESSDENIED, QueryServiceFromSite(static_cast<IObjectWithSite*>(&withSite),
                                                   GUID_NULL, IID_IUnknown, &out));
    EXPECT_EQ(1, siteProvider.asked);
    EXPECT_EQ(0, withSite.asked);
    // No site: the object itself is asked, and its failure returned.
    CSited alone(nullptr);
    EXPECT_EQ(E_NOINTERFACE, QueryServiceFromSite(static_cast<IObjectWithSite*>(&alone), GUID_NULL,
                                                  IID_IUnknown, &out));
    EXPECT_EQ(1, alone.asked);
    EXPECT_EQ(1u, alone.refs);
    EXPECT_EQ(1u, withSite.refs);
    EXPECT_EQ(1u, siteProvider.refs);
    // GetRefCount reports 2 while refs is 1, so its results are good for comparing before with
    // after, not as absolute counts.
    EXPECT_EQ(2u, GetRefCount(static_cast<IObjectWithSite*>(&alone)));
    EXPECT_EQ(E_UNEXPECTED, MediaTimeToFrame(nullptr, 10000000, nullptr));
}

// A 25 frames-per-second source as IMediaSeeking sees it: media time to frames only.
class CSeeking25 : public IMediaSeeking {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown || riid == IID_IMediaSeeking) {
            *ppv = static_cast<IMediaSeeking*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    STDMETHODIMP GetCapabilities(DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP CheckCapabilities(DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP IsFormatSupported(const GUID*) override { return E_NOTIMPL; }
    STDMETHODIMP QueryPreferredFormat(GUID*) override { return E_NOTIMPL; }
    STDMETHODIMP GetTimeFormat(GUID*) override { return E_NOTIMPL; }
    STDMETHODIMP IsUsingTimeFormat(const GUID*) override { return E_NOTIMPL; }
    STDMETHODIMP SetTimeFormat(const GUID*) override { return E_NOTIMPL; }
    STDMETHODIMP GetDuration(LONGLONG*) override { return E_NOTIMPL; }
    STDMETHODIMP GetStopPosition(LONGLONG*) override { return E_NOTIMPL; }
    STDMETHODIMP GetCurrentPosition(LONGLONG*) override { return E_NOTIMPL; }
    STDMETHODIMP ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                   const GUID* sourceFormat) override {
        // GUIDs are compared by value, and just this one direction is supported; a call with the
        // formats swapped gets E_INVALIDARG.
        if (*targetFormat != TIME_FORMAT_FRAME || *sourceFormat != TIME_FORMAT_MEDIA_TIME) {
            return E_INVALIDARG;
        }
        *target = source / 400000;  // 25 frames a second: 400000 units a frame
        return S_OK;
    }
    STDMETHODIMP SetPositions(LONGLONG*, DWORD, LONGLONG*, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP GetPositions(LONGLONG*, LONGLONG*) override { return E_NOTIMPL; }
    STDMETHODIMP GetAvailable(LONGLONG*, LONGLONG*) override { return E_NOTIMPL; }
    STDMETHODIMP SetRate(double) override { return E_NOTIMPL; }
    STDMETHODIMP GetRate(double*) override { return E_NOTIMPL; }
    STDMETHODIMP GetPreroll(LONGLONG*) override { return E_NOTIMPL; }
    ULONG refs = 1;
};

TEST(ComHelpersTest, MediaTimeToFrame) {
    CSeeking25 seeking;
    LONG frame = -1;
    EXPECT_EQ(S_OK, MediaTimeToFrame(&seeking, 10000000, &frame));
    EXPECT_EQ(25, frame);
    // The low 32 bits of the frame number.
    EXPECT_EQ(S_OK, MediaTimeToFrame(&seeking, (0x100000000LL + 7) * 400000, &frame));
    // The seeking object yields 4294967303 frames, which is 2^32 + 7; the LONG keeps the low part,
    // 7. The media time passed in, about 1.7 * 10^15, fits in a LONGLONG.
    EXPECT_EQ(7, frame);
    EXPECT_EQ(1u, seeking.refs);
    CSited notSeeking(nullptr);
    EXPECT_EQ(E_NOINTERFACE,
              MediaTimeToFrame(static_cast<IObjectWithSite*>(&notSeeking), 10000000, &frame));
}

TEST(ComHelpersTest, PumpsOnlyTheReservedMessage) {
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the thread gets its queue
    // PostThreadMessage fails for a thread that has no queue yet, which is why the peek above
    // comes first.
    ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), kReservedMessage, 1, 2));
    ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_USER + 1, 3, 4));
    EXPECT_EQ(0, PumpReservedMessages());
    // The filter range holds one message number, so finding nothing means the reserved message was
    // consumed.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, kReservedMessage, kReservedMessage, PM_REMOVE));
    // The other message must still be queued; its wParam of 3 shows it is the one posted here.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_USER + 1, WM_USER + 1, PM_REMOVE));
    EXPECT_EQ(3u, msg.wParam);
    // SUCCEEDED also accepts S_FALSE, returned when COM is already set up on the thread. Either
    // success has to be balanced by CoUninitialize.
    EXPECT_TRUE(SUCCEEDED(InitComMultithreaded()));
    CoUninitialize();
}

}  // namespace
