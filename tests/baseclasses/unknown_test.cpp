// CUnknown: the non-delegating pattern, aggregation and the live-object count.
#include <gtest/gtest.h>

#include "baseclasses/com_ptr.h"
#include "baseclasses/unknown.h"

namespace {

// {2F0B7E44-6D1C-4E55-8A3B-1C9D0E7F2A10}: an interface of the test's own.
const IID kIidTestPart = {
    0x2f0b7e44, 0x6d1c, 0x4e55, {0x8a, 0x3b, 0x1c, 0x9d, 0x0e, 0x7f, 0x2a, 0x10}};

struct ITestPart : public IUnknown {
    virtual int STDMETHODCALLTYPE Value() = 0;
};

class CTestPart : public CUnknown, public ITestPart {
public:
    // A null outer makes the part stand alone; otherwise its IUnknown calls go to the outer.
    explicit CTestPart(IUnknown* outer) : CUnknown(TEXT("CTestPart"), outer) {}
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        // The part answers for its own interface and leaves the rest, IUnknown included, to
        // CUnknown.
        if (riid == kIidTestPart) {
            return GetInterface(static_cast<ITestPart*>(this), ppv);
        }
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }
    int STDMETHODCALLTYPE Value() override { return 42; }
};

// An outer object that aggregates a CTestPart and hands out its interface.
class COuter : public CUnknown {
public:
    COuter() : CUnknown(TEXT("COuter"), nullptr) {
        // INonDelegatingUnknown lists its three methods in IUnknown's order, so the cast pointer
        // works as an IUnknown. Through it the part reaches the outer's own count and queries.
        m_part =
            new CTestPart(reinterpret_cast<IUnknown*>(static_cast<INonDelegatingUnknown*>(this)));
        // This reference goes on the part's own count. A plain AddRef would be delegated and land
        // on the outer, leaving nothing for the destructor's release to balance.
        m_part->NonDelegatingAddRef();
    }
    ~COuter() override { m_part->NonDelegatingRelease(); }
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (riid == kIidTestPart) {
            // The non-delegating query is required: the part's QueryInterface would come back to
            // the outer, which would ask the part again without end.
            return m_part->NonDelegatingQueryInterface(riid, ppv);
        }
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }
    CTestPart* m_part;
};

IUnknown* AsUnknown(INonDelegatingUnknown* object) {
    return reinterpret_cast<IUnknown*>(object);
}

TEST(UnknownTest, StandAloneObjectCountsItsOwnReferences) {
    LONG before = CUnknown::ObjectsActive();
    // A new object starts with a count of zero, so the query below takes the first reference and
    // the extra AddRef returns 2.
    CTestPart* part = new CTestPart(nullptr);
    EXPECT_EQ(before + 1, CUnknown::ObjectsActive());
    EXPECT_EQ(AsUnknown(part), part->GetOwner());
    VtComPtr<ITestPart> iface;
    ASSERT_EQ(S_OK, part->NonDelegatingQueryInterface(kIidTestPart, iface.OutVoid()));
    EXPECT_EQ(42, iface->Value());
    EXPECT_EQ(2u, iface->AddRef());
    EXPECT_EQ(1u, iface->Release());
    // A non-null start value proves that the failed query itself writes null.
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOINTERFACE, iface->QueryInterface(IID_IPersist, &none));
    EXPECT_EQ(nullptr, none);
    VtComPtr<IUnknown> unknown;
    ASSERT_EQ(S_OK, iface->QueryInterface(IID_IUnknown, unknown.OutVoid()));
    EXPECT_EQ(AsUnknown(part), unknown.Get()) << "one identity";
    unknown.Reset();
    iface.Reset();
    EXPECT_EQ(before, CUnknown::ObjectsActive()) << "the last Release deleted it";
}

TEST(UnknownTest, AggregatedObjectDelegatesToItsOuter) {
    LONG before = CUnknown::ObjectsActive();
    COuter* outer = new COuter();
    // The outer also starts at zero; this is the test's own reference, given back by the last
    // NonDelegatingRelease.
    outer->NonDelegatingAddRef();
    // Two objects are live: the outer and the part it created.
    EXPECT_EQ(before + 2, CUnknown::ObjectsActive());
    VtComPtr<ITestPart> part;
    ASSERT_EQ(S_OK, outer->NonDelegatingQueryInterface(kIidTestPart, part.OutVoid()));
    EXPECT_EQ(3u, part->AddRef()) << "the outer's count: ours, the QueryInterface's, this";
    EXPECT_EQ(2u, part->Release());
    VtComPtr<IUnknown> identity;
    ASSERT_EQ(S_OK, part->QueryInterface(IID_IUnknown, identity.OutVoid()))
        << "the inner object's IUnknown is the outer one";
    EXPECT_EQ(AsUnknown(outer), identity.Get());
    identity.Reset();
    part.Reset();
    // Both pointers had to be reset first, since their references sit on the outer's count.
    // Reaching zero deletes the outer, whose destructor releases the part, so the live count drops
    // by two.
    EXPECT_EQ(0u, outer->NonDelegatingRelease());
    EXPECT_EQ(before, CUnknown::ObjectsActive());
}

}  // namespace
