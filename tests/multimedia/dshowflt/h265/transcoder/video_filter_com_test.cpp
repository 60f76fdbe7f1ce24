// CVideoFilter's COM surface: the interfaces it answers, the About page, IPersistStream,
// the IQVKCommon getters unconnected, connected and in each state of Wine's graph, and
// the automation save and load methods of a filter without settings.
#include "video_filter_graph_fixture.h"

#include <gtest/gtest.h>
#include <ocidl.h>
#include <uuids.h>

#include <cstring>
#include <string>

#include "common/test_files.h"
#include "multimedia/dshowflt/h265/transcoder/filter_factory.h"
#include "persist/qvk_common.h"

namespace {

using namespace transcoder_test;

// Drives the filter through its COM interfaces and compares return codes, out-values and saved
// bytes with fixed expectations. Tests of the bare filter get a new one each time, created after
// COM is initialised and released before COM is closed; the getter test uses the graph fixture,
// because it needs connected pins and state changes. That test reads the same set of values before
// connecting, after it and in each graph state, so the snapshots can be checked alike. Many
// out-variables start at odd values, which shows whether a call wrote to them or left them alone.
VtComPtr<IQVKCommon> Common(IUnknown* filter) {
    VtComPtr<IQVKCommon> common;
    EXPECT_EQ(S_OK, filter->QueryInterface(IID_IQVKCommon, common.OutVoid()));
    return common;
}

// Takes over the string and frees it, so the caller must not use it again. The length comes from
// the BSTR itself, and a null one gives an empty string; SysFreeString accepts null as well.
std::wstring Take(BSTR s) {
    std::wstring text = s ? std::wstring(s, SysStringLen(s)) : std::wstring();
    SysFreeString(s);
    return text;
}

class VideoFilterComTest : public ::testing::Test {
protected:
    void SetUp() override {
        // S_FALSE passes too: it means COM was already initialised on this thread, and it still
        // has to be balanced by the CoUninitialize in TearDown.
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        ASSERT_EQ(S_OK, CreateH265TranscoderFilter(m_filter.Out()));
    }
    void TearDown() override {
        // Must come before CoUninitialize. Left to the member's destructor, the release would run
        // after COM is closed on this thread.
        m_filter.Reset();
        CoUninitialize();
    }
    VtComPtr<IBaseFilter> m_filter;
};

TEST_F(VideoFilterComTest, QueryInterfaceTable) {
    struct Case {
        const char* name;
        IID iid;
        HRESULT expected;
    };
    // The last three rows are refusals. IDispatch is among them although the automation methods
    // can be called through IQVKCommon, so a client has to ask for IQVKCommon by its own IID.
    const Case kCases[] = {
        {"IUnknown", IID_IUnknown, S_OK},
        {"IPersist", IID_IPersist, S_OK},
        {"IMediaFilter", IID_IMediaFilter, S_OK},
        {"IBaseFilter", IID_IBaseFilter, S_OK},
        {"IAMovieSetup", IID_IAMovieSetup, S_OK},
        {"IQVKCommon", IID_IQVKCommon, S_OK},
        {"ISpecifyPropertyPages", IID_ISpecifyPropertyPages, S_OK},
        {"IPersistStream", IID_IPersistStream, S_OK},
        {"IDispatch", IID_IDispatch, E_NOINTERFACE},
        {"IQVKCommon's base", IID_IQVKCommon1, E_NOINTERFACE},
        {"IPersistStreamInit", IID_IPersistStreamInit, E_NOINTERFACE},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Not null at the start, so the null check in the failure branch proves that the refused
        // query cleared the pointer itself.
        void* p = reinterpret_cast<void*>(1);
        const HRESULT hr = m_filter->QueryInterface(c.iid, &p);
        EXPECT_EQ(c.expected, hr);
        if (SUCCEEDED(hr)) {
            // Every interface leads back to the one object.
            VtComPtr<IUnknown> back;
            // COM identity: a query for IUnknown must give the same pointer whichever interface it
            // is made through. The cast holds because every COM interface begins with the methods
            // of IUnknown.
            static_cast<IUnknown*>(p)->QueryInterface(IID_IUnknown, back.OutVoid());
            VtComPtr<IUnknown> self;
            m_filter->QueryInterface(IID_IUnknown, self.OutVoid());
            EXPECT_EQ(back.Get(), self.Get());
            // Gives back the reference from the query under test; the two smart pointers give back
            // their own. Without it the filter would outlive TearDown.
            static_cast<IUnknown*>(p)->Release();
        } else {
            EXPECT_EQ(nullptr, p);
        }
    }
    EXPECT_EQ(E_POINTER, m_filter->QueryInterface(IID_IQVKCommon, nullptr));
}

TEST_F(VideoFilterComTest, PagesClassAndPersistStream) {
    VtComPtr<ISpecifyPropertyPages> pages;
    ASSERT_EQ(S_OK, m_filter->QueryInterface(IID_ISpecifyPropertyPages, pages.OutVoid()));
    CAUUID list = {};
    ASSERT_EQ(S_OK, pages->GetPages(&list));
    ASSERT_EQ(1u, list.cElems);
    EXPECT_TRUE(list.pElems[0] == CLSID_H265TranscoderAbout);
    // GetPages allocates the array with the COM task allocator and the caller owns it.
    CoTaskMemFree(list.pElems);
    EXPECT_EQ(E_POINTER, pages->GetPages(nullptr));

    VtComPtr<IPersistStream> persist;
    ASSERT_EQ(S_OK, m_filter->QueryInterface(IID_IPersistStream, persist.OutVoid()));
    CLSID clsid = {};
    EXPECT_EQ(S_OK, persist->GetClassID(&clsid));
    EXPECT_TRUE(clsid == CLSID_H265Transcoder);
    EXPECT_EQ(S_OK, m_filter->GetClassID(&clsid));
    EXPECT_TRUE(clsid == CLSID_H265Transcoder);

    // The version header alone: version 1 as 11 UTF-16 characters and a blank.
    VtComPtr<IStream> stream;
    // TRUE makes the stream free its memory block on the last release.
    ASSERT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, stream.Out()));
    ASSERT_EQ(S_OK, persist->Save(stream.Get(), TRUE));
    LARGE_INTEGER zero = {};
    ULARGE_INTEGER end = {};
    stream->Seek(zero, STREAM_SEEK_END, &end);
    // 12 characters of 2 bytes each. The number is right-aligned in its 11 places: ten blanks,
    // then the 1.
    ASSERT_EQ(24u, end.QuadPart);
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    // Holds no terminator, so the comparison below passes the length 12 explicitly.
    WCHAR header[12];
    ULONG got = 0;
    stream->Read(header, sizeof(header), &got);
    EXPECT_EQ(std::wstring(header, 12), L"          1 ");
    ULARGE_INTEGER max = {};
    EXPECT_EQ(S_OK, persist->GetSizeMax(&max));
    EXPECT_EQ(24u, max.QuadPart);
    // S_FALSE is a success code that means unchanged, so the exact value is compared; SUCCEEDED
    // would accept both answers.
    EXPECT_EQ(S_FALSE, persist->IsDirty());
    // The read above left the position at the end, and Load reads from where the stream stands.
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(S_OK, persist->Load(stream.Get()));
    // A header cut short is refused.
    VtComPtr<IStream> cut;
    ASSERT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, cut.Out()));
    // 10 of the 24 bytes, which is five characters and ends before the digit.
    cut->Write(header, 10, &got);
    cut->Seek(zero, STREAM_SEEK_SET, nullptr);
    EXPECT_TRUE(FAILED(persist->Load(cut.Get())));
}

// Every automation method on the real filter, which has no settings and no registry
// name: no file, no key, no byte of a block touched.
TEST_F(VideoFilterComTest, AutomationTableWithoutSettings) {
    VtComPtr<IQVKCommon> common = Common(m_filter.Get());
    BSTR name = nullptr;
    ASSERT_EQ(S_OK, common->get_FilterName(&name));
    EXPECT_EQ(L"Vorn H265 Transcoder", Take(name));
    EXPECT_EQ(E_POINTER, common->get_FilterName(nullptr));

    const std::string xml = vt_test::TempDir() + "/filter_settings.xml";
    // Removes what an earlier run may have left, so that the missing file below shows that
    // SaveToFile created none.
    DeleteFileA(xml.c_str());
    // A null source reserves the length and sets the terminator but leaves the characters unset;
    // the loop fills them by widening each char, which suits an ASCII path.
    BSTR path = SysAllocStringLen(nullptr, static_cast<UINT>(xml.size()));
    for (size_t i = 0; i < xml.size(); ++i)
        path[i] = static_cast<WCHAR>(xml[i]);
    EXPECT_EQ(E_NOTIMPL, common->SaveToFile(path));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(xml.c_str()));
    EXPECT_EQ(E_NOTIMPL, common->LoadFromFile(path));
    SysFreeString(path);
    EXPECT_EQ(E_NOTIMPL, common->LoadFromRegistry());
    EXPECT_EQ(E_NOTIMPL, common->SaveToRegistry());

    BYTE block[4] = {7, 7, 7, 7};
    EXPECT_EQ(E_NOTIMPL, common->LoadFromMemory(block));
    // Starts at 5, so a 0 afterwards must have been written. With a null block the call is a size
    // query and succeeds with 0; with a block it is refused but still sets the size to 0. Both
    // pointers null is an invalid argument instead.
    long size = 5;
    EXPECT_EQ(S_OK, common->SaveToMemory(nullptr, &size));
    EXPECT_EQ(0, size);
    size = 5;
    EXPECT_EQ(E_NOTIMPL, common->SaveToMemory(block, &size));
    EXPECT_EQ(0, size);
    EXPECT_EQ(E_NOTIMPL, common->SaveToMemory(block, nullptr));
    EXPECT_EQ(7, block[0]);
    EXPECT_EQ(E_INVALIDARG, common->SaveToMemory(nullptr, nullptr));

    UINT count = 0;
    EXPECT_EQ(S_OK, common->GetTypeInfoCount(&count));
    EXPECT_EQ(1u, count);
    ITypeInfo* info = nullptr;
    EXPECT_TRUE(FAILED(common->GetTypeInfo(0, 0, &info)));
    // IDispatch reserves this IID parameter, which must be IID_NULL; another value gets this
    // error.
    EXPECT_EQ(DISP_E_UNKNOWNINTERFACE, common->Invoke(1, IID_IUnknown, 0, DISPATCH_METHOD, nullptr,
                                                      nullptr, nullptr, nullptr));
    EXPECT_EQ(E_NOTIMPL, common->Reserved25(0, 0));
    EXPECT_EQ(E_NOTIMPL, common->Reserved37(0, 0));

    long state = 9;
    EXPECT_EQ(S_OK, common->get_GraphState(&state));
    EXPECT_EQ(0, state);  // in no graph
}

class VideoFilterComGraphTest : public VideoFilterGraphTest {};

// The connected flags start at 7, which is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a
// getter that wrote nothing would show.
struct Getters {
    long inputs = 0, outputs = 0, inputStreams = 0, outputStreams = 0, width = 0, height = 0;
    VARIANT_BOOL inConnected = 7, outConnected = 7;
    std::wstring inName, outName;
};

// Reads pin index 0 throughout and expects S_OK from each getter, connected or not. Each name is
// taken and freed before the variable is used for the next.
Getters Read(IQVKCommon* c) {
    Getters g;
    BSTR s = nullptr;
    EXPECT_EQ(S_OK, c->get_InputPinCount(&g.inputs));
    EXPECT_EQ(S_OK, c->get_OutputPinCount(&g.outputs));
    EXPECT_EQ(S_OK, c->get_InputPinStreamCount(0, &g.inputStreams));
    EXPECT_EQ(S_OK, c->get_OutputPinStreamCount(0, &g.outputStreams));
    EXPECT_EQ(S_OK, c->get_InputPinName(0, &s));
    g.inName = Take(s);
    EXPECT_EQ(S_OK, c->get_OutputPinName(0, &s));
    g.outName = Take(s);
    EXPECT_EQ(S_OK, c->get_InputPinConnected(0, &g.inConnected));
    EXPECT_EQ(S_OK, c->get_OutputPinConnected(0, &g.outConnected));
    EXPECT_EQ(S_OK, c->get_InputWidth(0, &g.width));
    EXPECT_EQ(S_OK, c->get_InputHeight(0, &g.height));
    return g;
}

TEST_F(VideoFilterComGraphTest, GettersUnconnectedConnectedAndInEachState) {
    VtComPtr<IQVKCommon> common = Common(m_filter->GetOwner());
    Getters g = Read(common.Get());
    EXPECT_EQ(1, g.inputs);
    EXPECT_EQ(1, g.outputs);
    EXPECT_EQ(1, g.inputStreams);
    EXPECT_EQ(1, g.outputStreams);
    EXPECT_EQ(L"Input", g.inName);
    EXPECT_EQ(L"Output", g.outName);
    EXPECT_EQ(VARIANT_FALSE, g.inConnected);
    EXPECT_EQ(VARIANT_FALSE, g.outConnected);
    // Without a connection the size getters still answer S_OK, and -1 stands for no size.
    EXPECT_EQ(-1, g.width);
    EXPECT_EQ(-1, g.height);

    // Index 1 is refused and nothing is written.
    BSTR s = nullptr;
    long n = 42;
    VARIANT_BOOL b = 3;
    EXPECT_EQ(E_INVALIDARG, common->get_InputPinName(1, &s));
    EXPECT_EQ(nullptr, s);
    EXPECT_EQ(E_INVALIDARG, common->get_OutputPinConnected(1, &b));
    EXPECT_EQ(3, b);
    EXPECT_EQ(E_INVALIDARG, common->get_InputWidth(1, &n));
    EXPECT_EQ(E_INVALIDARG, common->get_OutputPinStreamCount(-1, &n));
    // Both refused calls above were given this variable, so one check covers the index past the
    // end and the negative one.
    EXPECT_EQ(42, n);
    EXPECT_EQ(E_POINTER, common->get_InputHeight(0, nullptr));

    // Connected, with a top-down picture size in the input type.
    const Clip clip = LoadClip("main_idr");
    CMediaType input = AnnexBType(clip);
    SetPictureSize(&input, 320, -240);
    Connect(input, MEDIASUBTYPE_hev1, Chunks(clip.stream));
    g = Read(common.Get());
    EXPECT_EQ(VARIANT_TRUE, g.inConnected);
    EXPECT_EQ(VARIANT_TRUE, g.outConnected);
    EXPECT_EQ(320, g.width);
    // The sign comes through as the input type has it: a caller that wants the number of rows must
    // take the absolute value.
    EXPECT_EQ(-240, g.height);

    struct Step {
        const char* name;
        // The three control methods take no arguments, so one member pointer type fits them. The
        // calling convention is part of that type on 32-bit x86.
        HRESULT (STDMETHODCALLTYPE IMediaControl::*change)();
        long state;
    };
    // The steps depend on their order: each starts from the state the one before left, and the
    // last leaves the graph stopped for the fixture's teardown.
    const Step kSteps[] = {
        {"paused", &IMediaControl::Pause, State_Paused},
        {"running", &IMediaControl::Run, State_Running},
        {"stopped", &IMediaControl::Stop, State_Stopped},
    };
    long state = -5;
    EXPECT_EQ(S_OK, common->get_GraphState(&state));
    EXPECT_EQ(State_Stopped, state);
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.name);
        // Pause and Run may answer S_FALSE while the change is still under way, so any success
        // code is accepted.
        ASSERT_TRUE(SUCCEEDED((m_control.Get()->*step.change)()));
        // Reset for each step, so that the value from the step before cannot pass for an answer.
        state = -5;
        EXPECT_EQ(S_OK, common->get_GraphState(&state));
        EXPECT_EQ(step.state, state);
        g = Read(common.Get());
        EXPECT_EQ(VARIANT_TRUE, g.inConnected);
        EXPECT_EQ(320, g.width);
    }
}

}  // namespace
