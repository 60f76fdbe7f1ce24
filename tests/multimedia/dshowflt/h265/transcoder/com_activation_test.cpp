// The COM server from outside, as COM and applications reach it: the DLL's
// DllGetClassObject and DllCanUnloadNow, its class factories, aggregation, and
// CoCreateInstance through the registration in the prefix.
#include <gtest/gtest.h>

#include <objbase.h>
#include <ocidl.h>
#include <strmif.h>
#include <uuids.h>

#include "baseclasses/com_ptr.h"
#include "counting_unknown.h"
#include "multimedia/dshowflt/h265/transcoder/transcoder_clsids.h"
#include "server_dll.h"

namespace {

using transcoder_test::ComScope;
using transcoder_test::LoadedServer;

// No class of this module.
const CLSID kForeignClsid = {
    0x2f0b5a31, 0x77c4, 0x4d1e, {0x8a, 0x52, 0x19, 0xc3, 0x6d, 0x0e, 0x4b, 0x97}};
// A poison value, so that a test sees whether an out pointer was written.
void* const kUnwritten = reinterpret_cast<void*>(0x1);

// Each test starts and ends with a module that reports S_OK from CanUnloadNow, so an S_FALSE
// inside a body comes from what that body holds.
class ActivationTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so the bodies can use m_server
    // without checking it.
    void SetUp() override {
        ASSERT_TRUE(m_server.ok()) << "cannot load the server DLL";
        ASSERT_EQ(S_OK, m_server.CanUnloadNow()) << "the server holds objects before the test";
    }
    // Runs after the locals of the test body are destroyed, so smart pointers declared there have
    // already released their objects. A raw reference or a LockServer(TRUE) without its
    // counterpart shows up here.
    void TearDown() override {
        EXPECT_EQ(S_OK, m_server.CanUnloadNow()) << "the test left an object or a lock";
    }
    HRESULT Factory(REFCLSID clsid, VtComPtr<IClassFactory>* factory) {
        return m_server.GetClassObject(clsid, IID_IClassFactory, factory->OutVoid());
    }

    // As a fixture member it outlives the test body and TearDown; interface pointers must not be
    // kept beyond it.
    LoadedServer m_server;
};

// One request for a class object and its expected result. For a result other than S_OK the test
// also requires the out pointer to be set to null.
struct ClassObjectCase {
    const char* name;
    const CLSID* clsid;
    const IID* iid;
    HRESULT expected;
};

// IID_IPersist serves as the interface that a class factory does not offer.
const ClassObjectCase kClassObjectCases[] = {
    {"filter as IUnknown", &CLSID_H265Transcoder, &IID_IUnknown, S_OK},
    {"filter as IClassFactory", &CLSID_H265Transcoder, &IID_IClassFactory, S_OK},
    {"filter as another interface", &CLSID_H265Transcoder, &IID_IPersist, E_NOINTERFACE},
    {"About page as IUnknown", &CLSID_H265TranscoderAbout, &IID_IUnknown, S_OK},
    {"About page as IClassFactory", &CLSID_H265TranscoderAbout, &IID_IClassFactory, S_OK},
    {"About page as another interface", &CLSID_H265TranscoderAbout, &IID_IPersist, E_NOINTERFACE},
    {"foreign class as IUnknown", &kForeignClsid, &IID_IUnknown, CLASS_E_CLASSNOTAVAILABLE},
    {"foreign class as IClassFactory", &kForeignClsid, &IID_IClassFactory,
     CLASS_E_CLASSNOTAVAILABLE},
    // The interface is judged before the table is searched.
    {"foreign class as another interface", &kForeignClsid, &IID_IPersist, E_NOINTERFACE},
};

TEST_F(ActivationTest, DllGetClassObjectAnswersItsTable) {
    for (const ClassObjectCase& c : kClassObjectCases) {
        SCOPED_TRACE(c.name);
        // Poisoned again in each round, so a null seen after a refusal was written by this very
        // call.
        void* out = kUnwritten;
        EXPECT_EQ(c.expected, m_server.GetClassObject(*c.clsid, *c.iid, &out));
        if (c.expected != S_OK) {
            EXPECT_EQ(nullptr, out);
            continue;
        }
        ASSERT_NE(nullptr, out);
        // A leftover poison value is not null either, and calling through it would crash, hence
        // the second assertion.
        ASSERT_NE(kUnwritten, out);
        VtComPtr<IUnknown> object;
        // The cast holds for both successful IIDs, because IClassFactory begins with the methods
        // of IUnknown.
        object.Attach(static_cast<IUnknown*>(out));
        VtComPtr<IClassFactory> factory;
        EXPECT_EQ(S_OK, object->QueryInterface(IID_IClassFactory, factory.OutVoid()));
        // COM identity: asking for IUnknown again gives the same pointer.
        VtComPtr<IUnknown> identity;
        ASSERT_EQ(S_OK, factory->QueryInterface(IID_IUnknown, identity.OutVoid()));
        VtComPtr<IUnknown> identity2;
        ASSERT_EQ(S_OK, object->QueryInterface(IID_IUnknown, identity2.OutVoid()));
        // Only the IUnknown pointers may be compared: COM lets pointers to other interfaces of the
        // same object differ. One was reached through the factory interface, the other directly.
        EXPECT_EQ(identity.Get(), identity2.Get());
    }
    // Checked apart from the table, whose loop always passes a valid out pointer.
    EXPECT_EQ(E_POINTER, m_server.GetClassObject(CLSID_H265Transcoder, IID_IClassFactory, nullptr));
}

TEST_F(ActivationTest, FilterFactoryMakesTheFilter) {
    VtComPtr<IClassFactory> factory;
    ASSERT_EQ(S_OK, Factory(CLSID_H265Transcoder, &factory));
    VtComPtr<IBaseFilter> filter;
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IBaseFilter, filter.OutVoid()));
    CLSID clsid = {};
    EXPECT_EQ(S_OK, filter->GetClassID(&clsid));
    EXPECT_TRUE(IsEqualCLSID(CLSID_H265Transcoder, clsid));
    for (const wchar_t* id : {L"Input", L"Output"}) {
        VtComPtr<IPin> pin;
        EXPECT_EQ(S_OK, filter->FindPin(id, pin.Out())) << "pin " << static_cast<char>(id[0]);
    }
    // Two objects from one factory are two objects.
    VtComPtr<IBaseFilter> second;
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IBaseFilter, second.OutVoid()));
    EXPECT_NE(filter.Get(), second.Get());
}

TEST_F(ActivationTest, FilterFactoryRefusals) {
    VtComPtr<IClassFactory> factory;
    ASSERT_EQ(S_OK, Factory(CLSID_H265Transcoder, &factory));
    EXPECT_EQ(E_POINTER, factory->CreateInstance(nullptr, IID_IBaseFilter, nullptr));
    void* out = kUnwritten;
    // IPropertyPage is asked of the About page elsewhere in these tests; the filter does not have
    // it, and the refusal must also clear out.
    EXPECT_EQ(E_NOINTERFACE, factory->CreateInstance(nullptr, IID_IPropertyPage, &out));
    EXPECT_EQ(nullptr, out);
    // The object made for the refused interface is gone again.
    factory.Reset();
    // The factory had to go first, since a live factory alone makes the answer S_FALSE.
    EXPECT_EQ(S_OK, m_server.CanUnloadNow());
}

// COM's rule: an outer object may ask for IUnknown only.
TEST_F(ActivationTest, AggregationOnlyThroughIUnknown) {
    for (const CLSID* clsid : {&CLSID_H265Transcoder, &CLSID_H265TranscoderAbout}) {
        VtComPtr<IClassFactory> factory;
        ASSERT_EQ(S_OK, Factory(*clsid, &factory));
        CountingUnknown outer;
        // The list holds an interface that each class does support, IBaseFilter or IPropertyPage,
        // so the refusal must come from the outer object and not from a missing interface.
        for (const IID* iid : {&IID_IBaseFilter, &IID_IPropertyPage, &IID_IClassFactory}) {
            void* out = kUnwritten;
            EXPECT_EQ(CLASS_E_NOAGGREGATION, factory->CreateInstance(&outer, *iid, &out));
            EXPECT_EQ(nullptr, out);
        }
        // Still the single reference that outer starts with: a refused creation must not keep one.
        EXPECT_EQ(1u, outer.m_refs);
    }
}

// The count of outer runs 1, 2, 3, 2, 1: the query adds one, AddRef another, and the two Release
// calls take both back.
TEST_F(ActivationTest, AggregatedFilterDelegatesToItsOuterObject) {
    VtComPtr<IClassFactory> factory;
    ASSERT_EQ(S_OK, Factory(CLSID_H265Transcoder, &factory));
    CountingUnknown outer;
    // Raw pointers here, so that each change of a count is a call written out in the test.
    IUnknown* inner = nullptr;
    ASSERT_EQ(S_OK,
              factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&inner)));
    ASSERT_NE(nullptr, inner);
    // The inner unknown counts for itself; the interfaces it gives out count for the
    // outer object.
    IBaseFilter* filter = nullptr;
    ASSERT_EQ(S_OK, inner->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&filter)));
    EXPECT_EQ(2u, outer.m_refs);
    filter->AddRef();
    EXPECT_EQ(3u, outer.m_refs);
    filter->Release();
    filter->Release();
    EXPECT_EQ(1u, outer.m_refs);
    // The factory and the inner object are both alive at this point, even though outer is back at
    // its first reference.
    EXPECT_EQ(S_FALSE, m_server.CanUnloadNow());
    // Zero shows that the references taken through filter never touched the inner count. This
    // release must come before outer goes out of scope.
    EXPECT_EQ(0u, inner->Release());
}

TEST_F(ActivationTest, AboutPageFactoryMakesThePage) {
    VtComPtr<IClassFactory> factory;
    ASSERT_EQ(S_OK, Factory(CLSID_H265TranscoderAbout, &factory));
    VtComPtr<IPropertyPage> page;
    HRESULT hr = factory->CreateInstance(nullptr, IID_IPropertyPage, page.OutVoid());
    ASSERT_EQ(S_OK, hr);
    EXPECT_NE(nullptr, page.Get());
}

// Holds the module by a factory, then a lock, then a filter, each time letting go of the previous
// holder first, so that each S_FALSE has one cause.
TEST_F(ActivationTest, CanUnloadOnlyWhenNothingHoldsTheModule) {
    VtComPtr<IClassFactory> factory;
    ASSERT_EQ(S_OK, Factory(CLSID_H265Transcoder, &factory));
    EXPECT_EQ(S_FALSE, m_server.CanUnloadNow()) << "a factory is alive";

    ASSERT_EQ(S_OK, factory->LockServer(TRUE));
    factory.Reset();
    EXPECT_EQ(S_FALSE, m_server.CanUnloadNow()) << "the server is locked";
    // The lock belongs to the server and not to the factory that took it, so a new factory can
    // undo it. One LockServer(FALSE) is needed for the one LockServer(TRUE).
    ASSERT_EQ(S_OK, Factory(CLSID_H265Transcoder, &factory));
    ASSERT_EQ(S_OK, factory->LockServer(FALSE));

    VtComPtr<IBaseFilter> filter;
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IBaseFilter, filter.OutVoid()));
    // Without this release the factory would hide whether the filter alone keeps the module
    // loaded.
    factory.Reset();
    EXPECT_EQ(S_FALSE, m_server.CanUnloadNow()) << "a filter is alive";
    filter.Reset();
    EXPECT_EQ(S_OK, m_server.CanUnloadNow());
}

// As applications do: through the registration in the prefix.
TEST(CoCreateInstanceTest, CreatesTheFilterFromTheRegisteredServer) {
    // Declared before the interface pointer and therefore destroyed after it, so the filter is
    // released while COM is still set up.
    ComScope com;
    ASSERT_EQ(S_OK, com.hr);
    VtComPtr<IBaseFilter> filter;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_H265Transcoder, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_IBaseFilter, filter.OutVoid()));
    CLSID clsid = {};
    EXPECT_EQ(S_OK, filter->GetClassID(&clsid));
    EXPECT_TRUE(IsEqualCLSID(CLSID_H265Transcoder, clsid));
    // The object lives in the built DLL, not in this executable.
    HMODULE owner = nullptr;
    // The first pointer-sized word of a COM object is the address of its vtable, which lies in the
    // image of the module that implements it; the object itself may be on the heap. With the
    // FROM_ADDRESS flag the name argument is read as such an address. UNCHANGED_REFCOUNT means
    // that there is no FreeLibrary to pair with the call.
    ASSERT_TRUE(GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        *reinterpret_cast<LPCWSTR*>(filter.Get()), &owner));
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(owner, path, MAX_PATH);
    // Compared without regard to case, as Windows paths may differ in case and still name the same
    // file.
    EXPECT_EQ(0, lstrcmpiW(transcoder_test::ServerDllPath().c_str(), path));
}

// The About page has its own CLSID, so its registration is tested apart from that of the filter.
TEST(CoCreateInstanceTest, CreatesTheAboutPageFromTheRegisteredServer) {
    ComScope com;
    ASSERT_EQ(S_OK, com.hr);
    VtComPtr<IPropertyPage> page;
    HRESULT hr = CoCreateInstance(CLSID_H265TranscoderAbout, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IPropertyPage, page.OutVoid());
    ASSERT_EQ(S_OK, hr);
}

}  // namespace
