// The filter display-name lookup's four sources, in order, with a filter of the test's
// own, and in Wine's real filter graph.
#include "dshowutil/graph/filter_display_name.h"

#include <gtest/gtest.h>
#include <uuids.h>
#include <vfwmsgs.h>

#include <cstring>
#include <cwchar>
#include <string>

#include "baseclasses/com_ptr.h"
#include "dshowutil/graph/component_name.h"

namespace {

// Registered by the tests that want a class name; removed after each test.
const CLSID kNamedClsid = {
    0x046f5344, 0x0f7c, 0x4cc9, {0xa8, 0xc0, 0x2a, 0xe6, 0x70, 0x13, 0x6d, 0x7a}};
const wchar_t kNamedKey[] = L"CLSID\\{046F5344-0F7C-4CC9-A8C0-2AE670136D7A}";
// Never registered.
const CLSID kUnnamedClsid = {
    0x0de0c4e2, 0x46c9, 0x4786, {0xa6, 0x53, 0x62, 0x13, 0xe6, 0x25, 0xed, 0x05}};

// Release returns the count left after it, which is the count from before the AddRef. The tests
// compare two such readings around a lookup to find a reference that was kept.
ULONG RefCount(IUnknown* p) {
    p->AddRef();
    return p->Release();
}

// A filter whose every answer the test sets. Only the methods the lookup calls do
// anything; the graph calls JoinFilterGraph and QueryFilterInfo as well.
class FakeFilter : public IBaseFilter, public IComponentName {
public:
    // IComponentName
    bool answersComponentName = false;
    // A failure code makes GetName return before it writes its out parameter.
    HRESULT getNameResult = S_OK;
    const wchar_t* componentName = L"";  // nullptr: a null BSTR
    UINT componentNameUnits = 0;         // 0: the text's own length
    // IPersist
    HRESULT classIdResult = S_OK;
    // Has no registered class name by default, so a test must set kNamedClsid and call
    // RegisterName to make the registry a source.
    CLSID clsid = kUnnamedClsid;
    // QueryFilterInfo
    HRESULT infoResult = S_OK;
    // As long as FILTER_INFO::achName, because QueryFilterInfo copies sizeof(infoName) bytes into
    // it.
    wchar_t infoName[128] = {};
    bool fillInfoName = false;  // all 128 units without a NUL
    // Borrowed: the filter holds no reference of its own, and QueryFilterInfo adds one for each
    // caller.
    IFilterGraph* infoGraph = nullptr;
    int queryFilterInfoCalls = 0;

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        // IPersist and IMediaFilter are bases of IBaseFilter, so one pointer serves all four
        // identifiers.
        if (iid == IID_IUnknown || iid == IID_IPersist || iid == IID_IMediaFilter ||
            iid == IID_IBaseFilter)
            *out = static_cast<IBaseFilter*>(this);
        else if (iid == IID_IComponentName && answersComponentName)
            *out = static_cast<IComponentName*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override { return --m_refs; }  // lives on the stack
    // IComponentName
    STDMETHODIMP GetName(BSTR* name) override {
        if (FAILED(getNameResult))
            return getNameResult;
        // By COM convention a null BSTR is an empty string, so this is a success and not a missing
        // answer.
        if (!componentName) {
            *name = nullptr;
            return S_OK;
        }
        UINT units =
            componentNameUnits ? componentNameUnits : static_cast<UINT>(std::wcslen(componentName));
        *name = SysAllocStringLen(componentName, units);
        return *name ? S_OK : E_OUTOFMEMORY;
    }
    // IPersist
    STDMETHODIMP GetClassID(CLSID* out) override {
        // On failure the out parameter stays unwritten, so a caller has to look at the result
        // first.
        if (SUCCEEDED(classIdResult))
            *out = clsid;
        return classIdResult;
    }
    // IMediaFilter
    STDMETHODIMP Stop() override { return S_OK; }
    STDMETHODIMP Pause() override { return S_OK; }
    STDMETHODIMP Run(REFERENCE_TIME) override { return S_OK; }
    STDMETHODIMP GetState(DWORD, FILTER_STATE* state) override {
        *state = State_Stopped;
        return S_OK;
    }
    STDMETHODIMP SetSyncSource(IReferenceClock*) override { return S_OK; }
    STDMETHODIMP GetSyncSource(IReferenceClock** clock) override {
        *clock = nullptr;
        return S_OK;
    }
    // IBaseFilter
    STDMETHODIMP EnumPins(IEnumPins**) override { return E_NOTIMPL; }
    STDMETHODIMP FindPin(LPCWSTR, IPin**) override { return VFW_E_NOT_FOUND; }
    STDMETHODIMP QueryFilterInfo(FILTER_INFO* info) override {
        queryFilterInfoCalls++;
        std::memcpy(info->achName, infoName, sizeof(infoName));
        // Overrides infoName and leaves no terminator in the array, not even in the last unit.
        if (fillInfoName)
            for (wchar_t& c : info->achName)
                c = L'F';
        info->pGraph = infoGraph;
        // The reference is added whatever infoResult says, even for S_FALSE or a failure, so that
        // a test can see whether the lookup releases the graph after such an answer too.
        if (infoGraph)
            infoGraph->AddRef();
        return infoResult;
    }
    // Also accepts a null graph or a null name, which clear the stored values.
    STDMETHODIMP JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override {
        // As DirectShow has it: the graph holds the filter, the filter does not hold it.
        infoGraph = graph;
        // Clearing first keeps the last unit zero: wcsncpy writes at most 127 of the 128 units and
        // adds no terminator to a longer name.
        std::memset(infoName, 0, sizeof(infoName));
        if (name)
            std::wcsncpy(infoName, name, 127);
        return S_OK;
    }
    STDMETHODIMP QueryVendorInfo(LPWSTR*) override { return E_NOTIMPL; }

    ULONG Refs() const { return m_refs; }

private:
    ULONG m_refs = 1;
};

// Gives each test an initialized COM library and removes the registered class name afterwards, so
// that one test's registration cannot answer another test's lookup.
class DisplayNameTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))); }
    void TearDown() override {
        // The result is ignored because many tests register nothing and have no key to delete.
        RegDeleteKeyW(HKEY_CLASSES_ROOT, kNamedKey);
        CoUninitialize();
    }
    // Wine's HKEY_CLASSES_ROOT does not show per-user classes, so the name goes there.
    void RegisterName(const wchar_t* text) {
        HKEY key = nullptr;
        // ASSERT macros return from the enclosing function, so this helper has to be void.
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CLASSES_ROOT, kNamedKey, 0, nullptr, 0,
                                                 KEY_SET_VALUE, nullptr, &key, nullptr));
        // The null value name selects the key's default value, where COM keeps a class's readable
        // name. The size is in bytes and includes the terminator: "Registered" has 10 units, so
        // (10 + 1) * 2 = 22.
        LONG status = RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                     static_cast<DWORD>((std::wcslen(text) + 1) * 2));
        // Closed before the status is checked, since a failing assertion would return with the key
        // still open.
        RegCloseKey(key);
        ASSERT_EQ(ERROR_SUCCESS, status);
    }
};

// The class name is registered as well, so "Abc" can only win if the component name is asked
// first.
TEST_F(DisplayNameTest, ComponentNameComesFirst) {
    RegisterName(L"Registered");
    FakeFilter filter;
    filter.answersComponentName = true;
    filter.componentName = L"Abc";
    filter.clsid = kNamedClsid;
    char name[260] = "";
    EXPECT_EQ(0, GetFilterDisplayName(&filter, name, sizeof(name)));
    EXPECT_STREQ("Abc", name);
    EXPECT_EQ(1u, filter.Refs()) << "the interface reference is released";
}

// An empty answer ends the lookup with result 0. Both later traps would show: the buffer starts as
// "prefilled" and must be overwritten, and "Src" waits in the filter info, which must not be
// queried.
TEST_F(DisplayNameTest, EmptyComponentNameIsAName) {
    struct Case {
        const char* name;
        const wchar_t* text;
    };
    const Case kCases[] = {{"empty BSTR", L""}, {"null BSTR", nullptr}};
    for (const Case& c : kCases) {
        FakeFilter filter;
        filter.answersComponentName = true;
        filter.componentName = c.text;
        wcscpy(filter.infoName, L"Src");
        char name[260] = "prefilled";
        EXPECT_EQ(0, GetFilterDisplayName(&filter, name, sizeof(name))) << c.name;
        EXPECT_STREQ("", name) << c.name;
        EXPECT_EQ(0, filter.queryFilterInfoCalls) << c.name;
    }
}

// Only a failed GetName moves the lookup on to the class name. The final count of 1 shows that the
// IComponentName reference is given back on this path too.
TEST_F(DisplayNameTest, FailedGetNameFallsBackToTheRegisteredName) {
    RegisterName(L"Registered");
    FakeFilter filter;
    filter.answersComponentName = true;
    filter.getNameResult = E_FAIL;
    filter.clsid = kNamedClsid;
    char name[260] = "";
    EXPECT_EQ(0, GetFilterDisplayName(&filter, name, sizeof(name)));
    EXPECT_STREQ("Registered", name);
    EXPECT_EQ(0, filter.queryFilterInfoCalls) << "a registered name ends the lookup";
    EXPECT_EQ(1u, filter.Refs());
}

TEST_F(DisplayNameTest, LongComponentNameIsCutToTheCallersBuffer) {
    std::wstring longName(5000, L'n');  // far longer than any stack buffer of the lookup
    FakeFilter filter;
    filter.answersComponentName = true;
    filter.componentName = longName.c_str();
    struct Case {
        const char* name;
        int cb;
        size_t expected;  // cb - 1, or the whole name when it fits
    };
    // The size counts the terminator: 260 bytes hold 259 characters and a NUL, while 6000 bytes
    // hold the whole name of 5000.
    const Case kCases[] = {
        {"buffer larger than 260 bytes", 1000, 999},
        {"the About page's 260 bytes", 260, 259},
        {"four bytes", 4, 3},
        {"room for the whole name", 6000, 5000},
    };
    for (const Case& c : kCases) {
        // A guard after the buffer shows any write past its cb bytes.
        std::string area(static_cast<size_t>(c.cb) + 8, 'G');
        EXPECT_EQ(0, GetFilterDisplayName(&filter, &area[0], c.cb)) << c.name;
        // area.c_str() is compared up to the first NUL, which the lookup must have written;
        // without one the guard letters would join the text and the comparison would fail.
        EXPECT_EQ(std::string(c.expected, 'n'), area.c_str()) << c.name;
        EXPECT_EQ(std::string(8, 'G'), area.substr(static_cast<size_t>(c.cb))) << c.name;
    }
}

TEST_F(DisplayNameTest, CutFallsBetweenDoubleByteCharacters) {
    // Japanese: the thread's ANSI code page becomes 932, where HIRAGANA A (U+3042) is the
    // two bytes 82 A0.
    LCID saved = GetThreadLocale();
    // Without this locale the narrow text would not be two bytes per character, and the case would
    // not test a split character.
    ASSERT_TRUE(
        SetThreadLocale(MAKELCID(MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT), SORT_DEFAULT)));
    std::wstring longName(300, L'\x3042');
    FakeFilter filter;
    filter.answersComponentName = true;
    filter.componentName = longName.c_str();
    // Three characters take 6 bytes and the NUL a seventh. The eighth byte is spare and must not
    // receive the first half of another character.
    char name[8];  // room for three characters and the NUL, not for half a fourth
    int result = GetFilterDisplayName(&filter, name, sizeof(name));
    // Restored before the checks, so the rest of the program's tests run with the locale they
    // expect.
    SetThreadLocale(saved);
    EXPECT_EQ(0, result);
    EXPECT_STREQ("\x82\xA0\x82\xA0\x82\xA0", name);
}

// With no component name and no registered class, the name comes from FILTER_INFO. The graph comes
// along in the same structure, and its count must be unchanged after the call.
TEST_F(DisplayNameTest, FilterInfoNameWhenTheClassHasNone) {
    IFilterGraph* graph = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_IFilterGraph, reinterpret_cast<void**>(&graph)));
    VtComPtr<IFilterGraph> holder;
    holder.Attach(graph);
    FakeFilter filter;
    filter.clsid = kUnnamedClsid;
    wcscpy(filter.infoName, L"Src");
    filter.infoGraph = graph;
    // Read after the graph is set up and just before the lookup, so the later difference belongs
    // to the lookup alone.
    ULONG graphRefs = RefCount(graph);
    char name[260] = "";
    EXPECT_EQ(0, GetFilterDisplayName(&filter, name, sizeof(name)));
    EXPECT_STREQ("Src", name);
    EXPECT_EQ(graphRefs, RefCount(graph)) << "the graph reference is released";
    filter.infoGraph = nullptr;
}

// Result 1 marks the default text, against 0 for a name that was found.
TEST_F(DisplayNameTest, DefaultTextWhenNothingGivesAName) {
    struct Case {
        const char* name;
        HRESULT classIdResult;
        HRESULT infoResult;
        const wchar_t* infoName;
    };
    // In the first two rows "Src" is present but must be ignored: the filter info counts only with
    // exactly S_OK, and S_FALSE would pass a SUCCEEDED test. The last two rows offer no usable
    // name at all.
    const Case kCases[] = {
        {"S_FALSE from QueryFilterInfo", S_OK, S_FALSE, L"Src"},
        {"failed QueryFilterInfo", S_OK, E_FAIL, L"Src"},
        {"empty FILTER_INFO name", S_OK, S_OK, L""},
        {"failed GetClassID and empty name", E_FAIL, S_OK, L""},
    };
    for (const Case& c : kCases) {
        FakeFilter filter;
        filter.classIdResult = c.classIdResult;
        filter.infoResult = c.infoResult;
        wcscpy(filter.infoName, c.infoName);
        char name[260] = "";
        EXPECT_EQ(1, GetFilterDisplayName(&filter, name, sizeof(name))) << c.name;
        EXPECT_STREQ("Vorn Multimedia Component", name) << c.name;
    }
}

// S_FALSE makes the lookup drop the name, yet pGraph still carries a reference that the lookup has
// to release.
TEST_F(DisplayNameTest, GraphReferenceOfANonOkAnswerIsReleased) {
    IFilterGraph* graph = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_IFilterGraph, reinterpret_cast<void**>(&graph)));
    VtComPtr<IFilterGraph> holder;
    holder.Attach(graph);
    FakeFilter filter;
    filter.infoResult = S_FALSE;
    filter.infoGraph = graph;
    ULONG graphRefs = RefCount(graph);
    char name[260] = "";
    EXPECT_EQ(1, GetFilterDisplayName(&filter, name, sizeof(name)));
    EXPECT_EQ(graphRefs, RefCount(graph));
    filter.infoGraph = nullptr;
}

// The 260-byte buffer has room for more than 128 characters, so the end of the array is what must
// stop the copy, not the end of the buffer.
TEST_F(DisplayNameTest, UnterminatedFilterInfoNameIsReadWithinItsArray) {
    FakeFilter filter;
    filter.fillInfoName = true;
    char name[260] = "";
    EXPECT_EQ(0, GetFilterDisplayName(&filter, name, sizeof(name)));
    EXPECT_EQ(std::string(128, 'F'), name);
}

// Five bytes leave four characters and a NUL. A null filter is a valid argument and also gets the
// default text with result 1.
TEST_F(DisplayNameTest, DefaultTextIsCutToASmallBuffer) {
    FakeFilter filter;
    filter.infoResult = E_FAIL;
    char name[5];
    EXPECT_EQ(1, GetFilterDisplayName(&filter, name, sizeof(name)));
    EXPECT_STREQ("Vorn", name);
    EXPECT_EQ(1, GetFilterDisplayName(nullptr, name, sizeof(name)));
}

TEST_F(DisplayNameTest, NameInWinesGraphAndOfAnyObject) {
    VtComPtr<IGraphBuilder> graph;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_IGraphBuilder, graph.OutVoid()));
    FakeFilter filter;
    // The graph passes this name to JoinFilterGraph, which stores it; QueryFilterInfo later hands
    // it to the lookup.
    ASSERT_EQ(S_OK, graph->AddFilter(&filter, L"Graph Member"));
    char name[260] = "";
    EXPECT_EQ(0, GetFilterDisplayName(&filter, name, sizeof(name)));
    EXPECT_STREQ("Graph Member", name);
    // Wine's quartz registers CLSID_FilterGraph as "Filter Graph"; the graph is no filter.
    char untouched[16] = "untouched";
    // An object without IBaseFilter is refused with the buffer left as it was, rather than given
    // the default text.
    EXPECT_EQ(E_NOINTERFACE, GetObjectDisplayName(graph.Get(), untouched, sizeof(untouched)));
    EXPECT_STREQ("untouched", untouched);
    // FakeFilter inherits IUnknown along two bases, so a plain conversion to it would be
    // ambiguous; the cast chooses one.
    EXPECT_EQ(0, GetObjectDisplayName(static_cast<IBaseFilter*>(&filter), name, sizeof(name)));
    EXPECT_STREQ("Graph Member", name);
    // The filter is declared after the graph and so is destroyed first. Without the removal the
    // graph would be left pointing at a dead stack object.
    EXPECT_EQ(S_OK, graph->RemoveFilter(&filter));
}

// The renderer is never added to a graph, so no graph has given it a name and the registered class
// name is the one expected.
TEST_F(DisplayNameTest, RealFilterShowsItsRegisteredName) {
    // The Null Renderer, {C1F400A4-3F08-11D3-9F0B-006008039E37}: Wine registers its
    // class as "Null Renderer".
    const CLSID kNullRenderer = {
        0xc1f400a4, 0x3f08, 0x11d3, {0x9f, 0x0b, 0x00, 0x60, 0x08, 0x03, 0x9e, 0x37}};
    VtComPtr<IBaseFilter> renderer;
    ASSERT_EQ(S_OK, CoCreateInstance(kNullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                     renderer.OutVoid()));
    char name[260] = "";
    EXPECT_EQ(0, GetFilterDisplayName(renderer.Get(), name, sizeof(name)));
    EXPECT_STREQ("Null Renderer", name);
}

}  // namespace
