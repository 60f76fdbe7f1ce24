// The filter between other vendors' filters, as applications build such graphs: our
// source, the filter created through COM from the registered server, then Wine's own
// Sample Grabber and Null Renderer, or Wine's Smart Tee. What the grabber sees must be
// what our own sink receives from the same run, and the types it connects with must be
// those the filter proposed.
#include <gtest/gtest.h>

#include <qedit.h>
#include <uuids.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "multimedia/dshowflt/h265/transcoder/h265_subtypes.h"
#include "multimedia/dshowflt/h265/transcoder/transcoder_clsids.h"
#include "platform/dshow_guids.h"
#include "video_filter_graph_fixture.h"

namespace {

using namespace transcoder_test;

// One delivered sample as a downstream filter sees it.
struct Seen {
    Bytes bytes;
    HRESULT timeResult;
    REFERENCE_TIME start;
    REFERENCE_TIME stop;
    bool sync;
    bool discontinuity;
};

bool operator==(const Seen& a, const Seen& b) {
    return a.bytes == b.bytes && a.timeResult == b.timeResult && a.sync == b.sync &&
           a.discontinuity == b.discontinuity &&
           (FAILED(a.timeResult) || (a.start == b.start && a.stop == b.stop));
}

Seen FromSink(const ReceivedSample& r) {
    return {r.bytes, r.timeResult, r.start, r.stop, r.sync, r.discontinuity};
}

// The grabber's callback: records every sample on the streaming thread.
class CGrabberRecorder : public ISampleGrabberCB {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown || riid == __uuidof(ISampleGrabberCB)) {
            *ppv = static_cast<ISampleGrabberCB*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP SampleCB(double, IMediaSample* sample) override {
        Seen s = {};
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        s.bytes.assign(data, data + sample->GetActualDataLength());
        s.timeResult = sample->GetTime(&s.start, &s.stop);
        s.sync = sample->IsSyncPoint() == S_OK;
        s.discontinuity = sample->IsDiscontinuity() == S_OK;
        CAutoLock lock(&m_lock);
        m_seen.push_back(s);
        return S_OK;
    }
    STDMETHODIMP BufferCB(double, BYTE*, LONG) override { return E_NOTIMPL; }

    std::vector<Seen> Take() {
        CAutoLock lock(&m_lock);
        std::vector<Seen> seen;
        seen.swap(m_seen);
        return seen;
    }

private:
    CCritSec m_lock;
    std::vector<Seen> m_seen;
};

// What the source sends: an Annex B clip in pieces with its parameter sets in the
// format block, or ffmpeg's hvc1 samples with their record.
struct Input {
    CMediaType type;
    std::vector<SampleSpec> samples;
};

Input AnnexBInput(const std::string& clipName) {
    const Clip clip = LoadClip(clipName);
    return {AnnexBType(clip), Chunks(clip.stream)};
}

Input Hvc1Input(const std::string& clipName) {
    const h265s::File file = LoadSampleFile(clipName, ".hvc1.h265s");
    return {RecordType(file.hvcc), FileSamples(file)};
}

bool SameType(const AM_MEDIA_TYPE& a, const AM_MEDIA_TYPE& b) {
    return IsEqualGUID(a.majortype, b.majortype) && IsEqualGUID(a.subtype, b.subtype) &&
           IsEqualGUID(a.formattype, b.formattype) && a.cbFormat == b.cbFormat &&
           (a.cbFormat == 0 || std::memcmp(a.pbFormat, b.pbFormat, a.cbFormat) == 0);
}

class WineFiltersGraphTest : public GraphTest {
protected:
    void SetUp() override {
        GraphTest::SetUp();
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_H265Transcoder, nullptr, CLSCTX_INPROC_SERVER,
                                         IID_IBaseFilter, m_filter.OutVoid()));
        ASSERT_EQ(S_OK, m_graph->AddFilter(m_filter.Get(), L"Vorn H265 Transcoder"));
        m_filterIn = PinOf(m_filter.Get(), PINDIR_INPUT);
        m_filterOut = PinOf(m_filter.Get(), PINDIR_OUTPUT);
        ASSERT_TRUE(m_filterIn && m_filterOut);
    }
    void TearDown() override {
        if (m_control)
            m_control->Stop();
        m_filterIn.Reset();
        m_filterOut.Reset();
        m_filter.Reset();
        GraphTest::TearDown();
    }
    void ConnectInput(const Input& in) {
        m_source->Pin()->m_types = {in.type};
        m_source->Pin()->m_samples = in.samples;
        m_source->Pin()->m_cbBuffer = static_cast<LONG>(LargestSample(in.samples));
        ASSERT_EQ(S_OK, m_graph->ConnectDirect(SourceOut(), m_filterIn.Get(), &in.type));
    }
    // The filter's proposal for the output with that subtype.
    bool Proposal(const GUID& subtype, CMediaType* out) {
        VtComPtr<IEnumMediaTypes> types;
        if (FAILED(m_filterOut->EnumMediaTypes(types.Out())))
            return false;
        AM_MEDIA_TYPE* raw = nullptr;
        bool found = false;
        while (types->Next(1, &raw, nullptr) == S_OK) {
            if (!found && IsEqualGUID(raw->subtype, subtype)) {
                out->Set(*raw);
                found = true;
            }
            DeleteMediaType(raw);
        }
        return found;
    }
    // One run to the end of the stream through our sink.
    std::vector<Seen> RunThroughOurSink(const GUID& subtype) {
        m_sink->Pin()->m_accepted = {subtype};
        EXPECT_EQ(S_OK, m_graph->ConnectDirect(m_filterOut.Get(), SinkIn(), nullptr));
        RunToCompletion();
        std::vector<Seen> seen;
        for (const ReceivedSample& r : m_sink->Received())
            seen.push_back(FromSink(r));
        m_graph->Disconnect(m_filterOut.Get());
        m_graph->Disconnect(SinkIn());
        return seen;
    }

    VtComPtr<IBaseFilter> m_filter;
    VtComPtr<IPin> m_filterIn;
    VtComPtr<IPin> m_filterOut;
};

struct GrabberCase {
    const char* name;
    bool annexBInput;
    const GUID* output;
};

const GrabberCase kGrabberCases[] = {
    {"Annex B input passed through", true, &MEDIASUBTYPE_h265},
    {"Annex B input to boxed hev1", true, &ISOMEDIATYPE_hev1},
    {"Annex B input to bare hev1", true, &MEDIASUBTYPE_hev1},
    {"hvc1 input passed through", false, &MEDIASUBTYPE_hvc1},
    {"hvc1 input to Annex B", false, &MEDIASUBTYPE_h265},
};

TEST_F(WineFiltersGraphTest, SampleGrabberSeesWhatOurSinkReceives) {
    VtComPtr<IBaseFilter> grabberFilter;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_SampleGrabber, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_IBaseFilter, grabberFilter.OutVoid()));
    VtComPtr<ISampleGrabber> grabber;
    ASSERT_EQ(S_OK, grabberFilter->QueryInterface(__uuidof(ISampleGrabber), grabber.OutVoid()));
    VtComPtr<IBaseFilter> renderer;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_NullRenderer, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_IBaseFilter, renderer.OutVoid()));
    CGrabberRecorder recorder;
    ASSERT_EQ(S_OK, grabber->SetCallback(&recorder, 0));
    ASSERT_EQ(S_OK, grabber->SetBufferSamples(FALSE));
    VtComPtr<IPin> grabberIn = PinOf(grabberFilter.Get(), PINDIR_INPUT);
    VtComPtr<IPin> grabberOut = PinOf(grabberFilter.Get(), PINDIR_OUTPUT);
    VtComPtr<IPin> rendererIn = PinOf(renderer.Get(), PINDIR_INPUT);

    for (const char* clip : {"main_idr", "open_gop_cra"}) {
        for (const GrabberCase& c : kGrabberCases) {
            SCOPED_TRACE(std::string(clip) + ": " + c.name);
            const Input in = c.annexBInput ? AnnexBInput(clip) : Hvc1Input(clip);
            ConnectInput(in);
            CMediaType proposed;
            ASSERT_TRUE(Proposal(*c.output, &proposed));
            const std::vector<Seen> ours = RunThroughOurSink(*c.output);
            ASSERT_FALSE(ours.empty());

            // A renderer left unconnected would hold back EC_COMPLETE: each run has
            // only its own in the graph.
            ASSERT_EQ(S_OK, m_graph->RemoveFilter(m_sinkRef.Get()));
            ASSERT_EQ(S_OK, m_graph->AddFilter(grabberFilter.Get(), L"Sample Grabber"));
            ASSERT_EQ(S_OK, m_graph->AddFilter(renderer.Get(), L"Null Renderer"));
            // The grabber asks for the subtype only; the filter offers its types in
            // order and the grabber takes the first it accepts.
            AM_MEDIA_TYPE wanted = {};
            wanted.majortype = MEDIATYPE_Video;
            wanted.subtype = *c.output;
            ASSERT_EQ(S_OK, grabber->SetMediaType(&wanted));
            ASSERT_EQ(S_OK, m_graph->ConnectDirect(m_filterOut.Get(), grabberIn.Get(), nullptr));
            ASSERT_EQ(S_OK, m_graph->ConnectDirect(grabberOut.Get(), rendererIn.Get(), nullptr));
            CMediaType connected;
            ASSERT_EQ(S_OK, grabberIn->ConnectionMediaType(&connected));
            EXPECT_TRUE(SameType(proposed, connected)) << "the grabber took another type";

            RunToCompletion();
            const std::vector<Seen> grabbed = recorder.Take();
            ASSERT_EQ(ours.size(), grabbed.size());
            for (size_t i = 0; i < ours.size(); ++i)
                EXPECT_TRUE(ours[i] == grabbed[i]) << "sample " << i;

            ASSERT_EQ(S_OK, m_graph->RemoveFilter(grabberFilter.Get()));
            ASSERT_EQ(S_OK, m_graph->RemoveFilter(renderer.Get()));
            ASSERT_EQ(S_OK, m_graph->AddFilter(m_sinkRef.Get(), L"Sink"));
            m_graph->Disconnect(SourceOut());
            m_graph->Disconnect(m_filterIn.Get());
        }
    }
    grabber->SetCallback(nullptr, 0);
}

// A Sample Grabber, with its recorder, in front of a Null Renderer.
struct GrabberBranch {
    VtComPtr<IBaseFilter> grabber;
    VtComPtr<IBaseFilter> renderer;
    CGrabberRecorder recorder;

    HRESULT Add(IGraphBuilder* graph, const GUID& subtype, const wchar_t* grabberName,
                const wchar_t* rendererName) {
        HRESULT hr = CoCreateInstance(CLSID_SampleGrabber, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IBaseFilter, grabber.OutVoid());
        if (SUCCEEDED(hr))
            hr = CoCreateInstance(CLSID_NullRenderer, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IBaseFilter, renderer.OutVoid());
        VtComPtr<ISampleGrabber> control;
        if (SUCCEEDED(hr))
            hr = grabber->QueryInterface(__uuidof(ISampleGrabber), control.OutVoid());
        AM_MEDIA_TYPE wanted = {};
        wanted.majortype = MEDIATYPE_Video;
        wanted.subtype = subtype;
        if (SUCCEEDED(hr))
            hr = control->SetMediaType(&wanted);
        if (SUCCEEDED(hr))
            hr = control->SetBufferSamples(FALSE);
        if (SUCCEEDED(hr))
            hr = control->SetCallback(&recorder, 0);
        if (SUCCEEDED(hr))
            hr = graph->AddFilter(grabber.Get(), grabberName);
        if (SUCCEEDED(hr))
            hr = graph->AddFilter(renderer.Get(), rendererName);
        return hr;
    }
    // `from` -> the grabber -> the renderer; the grabber's output has a type only once
    // its input is connected.
    HRESULT ConnectFrom(IGraphBuilder* graph, IPin* from) {
        HRESULT hr = graph->ConnectDirect(from, PinOf(grabber.Get(), PINDIR_INPUT).Get(), nullptr);
        if (SUCCEEDED(hr))
            hr = graph->ConnectDirect(PinOf(grabber.Get(), PINDIR_OUTPUT).Get(),
                                      PinOf(renderer.Get(), PINDIR_INPUT).Get(), nullptr);
        return hr;
    }
    // Out of the graph, and the callback taken back before the recorder goes.
    ~GrabberBranch() {
        VtComPtr<ISampleGrabber> control;
        if (grabber &&
            SUCCEEDED(grabber->QueryInterface(__uuidof(ISampleGrabber), control.OutVoid())))
            control->SetCallback(nullptr, 0);
    }
    void Remove(IGraphBuilder* graph) {
        graph->RemoveFilter(grabber.Get());
        graph->RemoveFilter(renderer.Get());
    }
};

// The filter -> Wine's Smart Tee -> a grabber and a renderer on each of its pins. The tee
// copies each sample for its Capture pin into a buffer of the filter's allocator while
// it still holds the sample it copies: every sample reaches both pins, in every form, and
// the graph stops.
TEST_F(WineFiltersGraphTest, SmartTeeGivesEverySampleToBothOfItsPins) {
    const GrabberCase kCases[] = {
        {"Annex B to hev1", true, &MEDIASUBTYPE_hev1},
        {"hvc1 to Annex B", false, &MEDIASUBTYPE_h265},
        {"Annex B passed through", true, &MEDIASUBTYPE_h265},
    };
    // Renderers that wait for no clock keep the runs short.
    VtComPtr<IMediaFilter> graphClock;
    ASSERT_EQ(S_OK, m_graph->QueryInterface(IID_IMediaFilter, graphClock.OutVoid()));
    ASSERT_EQ(S_OK, graphClock->SetSyncSource(nullptr));
    for (const GrabberCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const Input in = c.annexBInput ? AnnexBInput("main_idr") : Hvc1Input("main_idr");
        ConnectInput(in);
        CMediaType proposed;
        ASSERT_TRUE(Proposal(*c.output, &proposed));
        const std::vector<Seen> ours = RunThroughOurSink(*c.output);
        ASSERT_FALSE(ours.empty());

        ASSERT_EQ(S_OK, m_graph->RemoveFilter(m_sinkRef.Get()));
        VtComPtr<IBaseFilter> tee;
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_SmartTee, nullptr, CLSCTX_INPROC_SERVER,
                                         IID_IBaseFilter, tee.OutVoid()));
        ASSERT_EQ(S_OK, m_graph->AddFilter(tee.Get(), L"Smart Tee"));
        VtComPtr<IPin> teeCapture;
        VtComPtr<IPin> teePreview;
        ASSERT_EQ(S_OK, tee->FindPin(L"Capture", teeCapture.Out()));
        ASSERT_EQ(S_OK, tee->FindPin(L"Preview", teePreview.Out()));
        GrabberBranch capture;
        GrabberBranch preview;
        ASSERT_EQ(S_OK,
                  capture.Add(m_graph.Get(), *c.output, L"Capture Grabber", L"Capture Renderer"));
        ASSERT_EQ(S_OK,
                  preview.Add(m_graph.Get(), *c.output, L"Preview Grabber", L"Preview Renderer"));
        ASSERT_EQ(S_OK, m_graph->ConnectDirect(m_filterOut.Get(),
                                               PinOf(tee.Get(), PINDIR_INPUT).Get(), &proposed));
        ASSERT_EQ(S_OK, capture.ConnectFrom(m_graph.Get(), teeCapture.Get()));
        ASSERT_EQ(S_OK, preview.ConnectFrom(m_graph.Get(), teePreview.Get()));

        ASSERT_TRUE(SUCCEEDED(m_control->Run()));
        EXPECT_EQ(EC_COMPLETE, WaitForEnd());
        EXPECT_TRUE(SUCCEEDED(StopReturnsWithin(5000, [this] { return m_control->Stop(); })));
        const std::vector<Seen> captured = capture.recorder.Take();
        const std::vector<Seen> previewed = preview.recorder.Take();
        ASSERT_EQ(ours.size(), captured.size());
        ASSERT_EQ(ours.size(), previewed.size());
        for (size_t i = 0; i < ours.size(); ++i) {
            EXPECT_TRUE(ours[i] == captured[i]) << "capture sample " << i;
            // The preview pin's samples carry no times.
            EXPECT_EQ(ours[i].bytes, previewed[i].bytes) << "preview sample " << i;
        }

        capture.Remove(m_graph.Get());
        preview.Remove(m_graph.Get());
        ASSERT_EQ(S_OK, m_graph->RemoveFilter(tee.Get()));
        ASSERT_EQ(S_OK, m_graph->AddFilter(m_sinkRef.Get(), L"Sink"));
        m_graph->Disconnect(SourceOut());
        m_graph->Disconnect(m_filterIn.Get());
    }
}

// Wine's Smart Tee downstream of the filter: it connects with our types, and a new input
// type on the connected filter resets the filter's output to that type, and the graph
// reconnects the tee's input with it.
TEST_F(WineFiltersGraphTest, SmartTeeDownstreamReconnectsWithANewInputType) {
    VtComPtr<IBaseFilter> tee;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_SmartTee, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                     tee.OutVoid()));
    ASSERT_EQ(S_OK, m_graph->AddFilter(tee.Get(), L"Smart Tee"));
    VtComPtr<IPin> teeIn = PinOf(tee.Get(), PINDIR_INPUT);
    VtComPtr<IPin> teeCapture;
    ASSERT_EQ(S_OK, tee->FindPin(L"Capture", teeCapture.Out()));
    ASSERT_TRUE(teeIn && teeCapture);

    const Input in = AnnexBInput("main_idr");
    ConnectInput(in);
    CMediaType hev1;
    ASSERT_TRUE(Proposal(MEDIASUBTYPE_hev1, &hev1));
    ASSERT_EQ(S_OK, m_graph->ConnectDirect(m_filterOut.Get(), teeIn.Get(), &hev1));
    m_sink->Pin()->m_accepted = {MEDIASUBTYPE_hev1, MEDIASUBTYPE_h265};
    ASSERT_EQ(S_OK, m_graph->ConnectDirect(teeCapture.Get(), SinkIn(), nullptr));
    CMediaType captureType;
    ASSERT_EQ(S_OK, SinkIn()->ConnectionMediaType(&captureType));
    EXPECT_TRUE(SameType(hev1, captureType));

    // A new input type: the filter's output and the tee's input take it.
    ASSERT_EQ(S_OK, m_graph->Disconnect(SourceOut()));
    ASSERT_EQ(S_OK, m_graph->Disconnect(m_filterIn.Get()));
    ASSERT_EQ(S_OK, m_graph->ConnectDirect(SourceOut(), m_filterIn.Get(), &in.type));
    CMediaType filterOutType;
    ASSERT_EQ(S_OK, m_filterOut->ConnectionMediaType(&filterOutType));
    EXPECT_TRUE(SameType(in.type, filterOutType));
    CMediaType teeInType;
    ASSERT_EQ(S_OK, teeIn->ConnectionMediaType(&teeInType));
    EXPECT_TRUE(SameType(in.type, teeInType));
    // Wine's tee does not reconnect its own outputs: Capture keeps the type it had.
    CMediaType captureAfter;
    ASSERT_EQ(S_OK, SinkIn()->ConnectionMediaType(&captureAfter));
    EXPECT_TRUE(SameType(hev1, captureAfter));
}

}  // namespace
