// Samples, filters, pins and graphs described in Wine's real filter graph.
#include <gtest/gtest.h>

#include <dshow.h>

#include <string>

#include "common/import_patch.h"
#include "common/other_thread.h"

#include "baseclasses/com_ptr.h"
#include "baseclasses/media_sample.h"
#include "trace/clsid_names.h"
#include "trace/object_text.h"
#include "trace_test_support.h"

namespace {

// The Null Renderer, which Wine registers as "Null Renderer", with its input pin "In".
const CLSID kNullRenderer = {
    0xc1f400a4, 0x3f08, 0x11d3, {0x9f, 0x0b, 0x00, 0x60, 0x08, 0x03, 0x9e, 0x37}};
// The same CLSID as text, upper case and in braces, as the filter texts are expected to show it.
const char kNullRendererText[] = "{C1F400A4-3F08-11D3-9F0B-006008039E37}";

// Gives each test a fresh filter graph and a Null Renderer that is not yet in it. The tests add
// the filter themselves, because its name in the text depends on that.
class ObjectTextTest : public trace_test::TraceTest {
protected:
    void SetUp() override {
        TraceTest::SetUp();
        // SUCCEEDED and not S_OK, because COM returns S_FALSE when the thread is already
        // initialized. That also counts as success and needs its own CoUninitialize.
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                                         IID_IFilterGraph, graph_.OutVoid()));
        ASSERT_EQ(S_OK, CoCreateInstance(kNullRenderer, nullptr, CLSCTX_INPROC_SERVER,
                                         IID_IBaseFilter, renderer_.OutVoid()));
    }
    void TearDown() override {
        // Both interfaces have to go before CoUninitialize, which may unload the servers that
        // implement them. The members' own destructors run later and would be too late.
        renderer_.Reset();
        graph_.Reset();
        CoUninitialize();
        TraceTest::TearDown();
    }
    VtComPtr<IFilterGraph> graph_;
    VtComPtr<IBaseFilter> renderer_;
};

// AddRef and Release cancel out, and Release returns the count that remains, so this reads the
// count without changing it. The pointer must not be null.
ULONG RefCount(IUnknown* p) {
    p->AddRef();
    return p->Release();
}

TEST_F(ObjectTextTest, FiltersAndPins) {
    std::string outside = FilterToText(renderer_.Get());
    // Name is what AddFilter gave and is empty outside a graph. Name2 is the registered name of
    // the class and is there either way.
    EXPECT_EQ(std::string("Filter=(Name=, CLSID=") + kNullRendererText + ", Name2=Null Renderer)",
              outside);
    // The %s in the name must reach the text unchanged, so names may not be used as formats.
    ASSERT_EQ(S_OK, graph_->AddFilter(renderer_.Get(), L"sink 100%s"));
    std::string named = FilterToText(renderer_.Get());
    EXPECT_EQ(std::string("Filter=(Name=sink 100%s, CLSID=") + kNullRendererText +
                  ", Name2=Null Renderer)",
              named);
    VtComPtr<IPin> in;
    ASSERT_EQ(S_OK, renderer_->FindPin(L"In", in.Out()));
    EXPECT_EQ(named + " PinName=In", std::string(PinToText(in.Get())));
    EXPECT_EQ(named + " PinName=In", std::string(ObjectToText(in.Get())));
    EXPECT_EQ(named, std::string(ObjectToText(renderer_.Get())));
    // A graph is neither a filter nor a pin, so it has no description; null gives the same word.
    // PinToText marks null differently, as the next check but one shows.
    EXPECT_STREQ("Unknown", ObjectToText(graph_.Get()));
    EXPECT_STREQ("Unknown", ObjectToText(nullptr));
    EXPECT_STREQ("(NULL)", PinToText(nullptr));
}

TEST_F(ObjectTextTest, GraphLinesReleaseWhatTheyTake) {
    ASSERT_EQ(S_OK, graph_->AddFilter(renderer_.Get(), L"sink"));
    VtComPtr<IPin> in;
    ASSERT_EQ(S_OK, renderer_->FindPin(L"In", in.Out()));
    // The counts are taken after the pin is fetched and before any tracing, so only the trace
    // calls can change them.
    ULONG rendererRefs = RefCount(renderer_.Get());
    ULONG graphRefs = RefCount(graph_.Get());
    ULONG pinRefs = RefCount(in.Get());
    TraceFlags |= TRACE_ENABLED;
    TraceGraph("title %s", graph_.Get());
    TraceContainingGraph("from the pin", in.Get());
    TracePin("pin", in.Get());
    TraceFilterInfo("filter", renderer_.Get());
    // QueryFilterInfo and QueryPinInfo hand out interfaces with a reference added. If a trace
    // function kept one of them, a count here would be higher than before.
    EXPECT_EQ(rendererRefs, RefCount(renderer_.Get()));
    EXPECT_EQ(graphRefs, RefCount(graph_.Get()));
    EXPECT_EQ(pinRefs, RefCount(in.Get()));
    std::string all;
    for (const std::string& l : trace_test::SeenLines()) {
        all += l;
    }
    // The filter now has the name "sink", so this one string must appear in the lines of all the
    // trace calls above.
    const std::string filter =
        std::string("Filter=(Name=sink, CLSID=") + kNullRendererText + ", Name2=Null Renderer)";
    EXPECT_NE(std::string::npos, all.find("TraceGraph: title %s - Filters:")) << all;
    EXPECT_NE(std::string::npos, all.find("TraceFilterInfo: title %s - " + filter)) << all;
    EXPECT_NE(std::string::npos,
              all.find("TraceContainingGraph: from the pin. PinName=In, FilterName=sink"))
        << all;
    EXPECT_NE(std::string::npos, all.find("TraceFilterInfo: TraceContainingGraph - " + filter));
    EXPECT_NE(std::string::npos, all.find("pin: " + filter + " PinName=In"));
    EXPECT_NE(std::string::npos, all.find("TraceFilterInfo: filter - " + filter));
}

TEST_F(ObjectTextTest, Samples) {
    TraceFlags |= TRACE_ENABLED;
    BYTE buffer[64];
    // The sample has no allocator and uses the local buffer, which is declared first and so
    // outlives it.
    CMediaSample sample(nullptr, buffer, sizeof(buffer));
    EXPECT_STREQ("NO TIME", SampleStartToText(&sample));
    EXPECT_STREQ("NO TIME", SampleTimesToText(&sample));
    REFERENCE_TIME start = 15000000;  // 1.5 s
    // Only a start is set: 15000000 units of 100 ns are 1.5 s. The missing stop must show as NULL
    // and not as a time.
    ASSERT_EQ(S_OK, sample.SetTime(&start, nullptr));
    sample.SetActualDataLength(40);
    sample.SetSyncPoint(TRUE);
    EXPECT_STREQ("1.500s, 40, Sync", SampleToText(&sample));
    EXPECT_STREQ("1.500s, NULL", SampleTimesToText(&sample));
    // The largest 64-bit value gets a name of its own instead of being turned into seconds.
    REFERENCE_TIME stop = 0x7FFFFFFFFFFFFFFFLL;
    start = 2500;  // 0.25 ms is 0 ms
    sample.SetTime(&start, &stop);
    sample.SetPreroll(TRUE);
    // The length of 40 and the sync flag are kept from before; only the time and the preroll flag
    // are new.
    EXPECT_STREQ("0ms, 40, Preroll, Sync", SampleToText(&sample));
    EXPECT_STREQ("0ms, MAX_INT64", SampleTimesToText(&sample));
    EXPECT_STREQ("NULL", SampleToText(nullptr));
}

// RegQueryValueExW of this executable: once it has read the first class name, another
// thread reads four names of its own before the first caller goes on with its text.
void* g_pfnRegQueryValueExW = nullptr;
bool g_bOtherNamesRead = false;

typedef LONG(WINAPI* RegQueryValueExWFn)(HKEY, LPCWSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD);

LONG WINAPI RegQueryValueExWThenOtherNames(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type,
                                           LPBYTE data, LPDWORD size) {
    LONG status = reinterpret_cast<RegQueryValueExWFn>(g_pfnRegQueryValueExW)(key, name, reserved,
                                                                              type, data, size);
    if (!g_bOtherNamesRead) {
        g_bOtherNamesRead = true;
        vt_test::RunOnAnotherThread([] {
            for (int i = 0; i < 4; i++)
                ClsidToFriendlyName(L"{E436EBB3-524F-11CE-9F53-0020AF0BA770}");  // Filter Graph
        });
    }
    return status;
}

// The registered name in a filter's text is the one its own thread read.
TEST_F(ObjectTextTest, FilterTextKeepsItsRegisteredNameWhileAnotherThreadReadsNames) {
    buffers_test::ImportPatch patch("advapi32.dll", "RegQueryValueExW",
                                    reinterpret_cast<void*>(RegQueryValueExWThenOtherNames));
    ASSERT_TRUE(patch.ok());
    g_pfnRegQueryValueExW = patch.original();
    g_bOtherNamesRead = false;
    std::string text = FilterToText(renderer_.Get());
    EXPECT_TRUE(g_bOtherNamesRead);
    EXPECT_EQ(std::string("Filter=(Name=, CLSID=") + kNullRendererText + ", Name2=Null Renderer)",
              text);
}

// A sample's start text is the calling thread's: another thread's samples leave it alone.
TEST_F(ObjectTextTest, SampleStartTextIsPerThread) {
    TraceFlags |= TRACE_ENABLED;
    BYTE buffer[16];
    CMediaSample sample(nullptr, buffer, sizeof(buffer));
    REFERENCE_TIME start = 15000000;  // 1.5 s
    ASSERT_EQ(S_OK, sample.SetTime(&start, nullptr));
    const char* mine = SampleStartToText(&sample);
    vt_test::RunOnAnotherThread([] {
        BYTE theirs[16];
        CMediaSample s(nullptr, theirs, sizeof(theirs));
        REFERENCE_TIME t = 20000;  // 2 ms
        s.SetTime(&t, nullptr);
        for (int i = 0; i < 16; i++)
            SampleStartToText(&s);
    });
    EXPECT_STREQ("1.500s", mine);
}

}  // namespace
