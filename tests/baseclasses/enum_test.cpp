// IEnumPins and IEnumMediaTypes: Next, Skip, Reset, Clone and going out of sync.
#include <gtest/gtest.h>

#include "baseclasses/com_ptr.h"
#include "pass_through.h"
#include "test_source.h"

namespace {

// Releases the pins Next handed out.
void ReleaseAll(IPin** pins, ULONG count) {
    // Frees one reference per pin, for the first count entries only; slots past what Next reported
    // may hold pointers that were already released.
    for (ULONG i = 0; i < count; ++i) {
        pins[i]->Release();
    }
}

// GetPin's pointers are never released here: they are borrowed and last only while owner holds the
// filter. What Next returns carries its own reference, so each batch is released before the next
// call overwrites got.
TEST(EnumPinsTest, NextSkipResetClone) {
    CPassThrough* filter = new CPassThrough();
    VtComPtr<IBaseFilter> owner(filter);
    IPin* input = filter->GetPin(0);
    IPin* output = filter->GetPin(1);

    VtComPtr<IEnumPins> pins;
    ASSERT_EQ(S_OK, owner->EnumPins(pins.Out()));
    IPin* got[3] = {};
    ULONG fetched = 0;
    EXPECT_EQ(S_OK, pins->Next(1, got, nullptr)) << "one pin needs no count";
    EXPECT_EQ(input, got[0]);
    ReleaseAll(got, 1);
    // S_FALSE is a success code: Next still hands over the one pin that was left, and its
    // reference has to be released like any other.
    EXPECT_EQ(S_FALSE, pins->Next(2, got, &fetched)) << "one pin was left";
    ASSERT_EQ(1u, fetched);
    EXPECT_EQ(output, got[0]);
    ReleaseAll(got, fetched);
    // fetched still holds 1 from the call above, so the 0 shows that Next writes the count even
    // when it has nothing to give.
    EXPECT_EQ(S_FALSE, pins->Next(1, got, &fetched));
    EXPECT_EQ(0u, fetched);

    EXPECT_EQ(S_OK, pins->Reset());
    // The refused call must not move the position: the next line still gets both pins without
    // another Reset.
    EXPECT_EQ(E_INVALIDARG, pins->Next(2, got, nullptr)) << "two pins need a count";
    EXPECT_EQ(S_OK, pins->Next(3 - 1, got, &fetched));
    EXPECT_EQ(2u, fetched);
    ReleaseAll(got, fetched);

    EXPECT_EQ(S_OK, pins->Reset());
    EXPECT_EQ(S_OK, pins->Skip(1));
    VtComPtr<IEnumPins> clone;
    // Cloning at position 1 makes both enumerators yield the output pin next. If they shared a
    // position, the clone's read would leave the original at its end.
    ASSERT_EQ(S_OK, pins->Clone(clone.Out()));
    EXPECT_EQ(S_OK, clone->Next(1, got, nullptr)) << "the clone starts where its original was";
    EXPECT_EQ(output, got[0]);
    ReleaseAll(got, 1);
    EXPECT_EQ(S_OK, pins->Next(1, got, nullptr)) << "and moves on its own";
    EXPECT_EQ(output, got[0]);
    ReleaseAll(got, 1);

    EXPECT_EQ(S_OK, pins->Reset());
    // Skipping 3 of 2 pins leaves the position at the end, as the S_FALSE from the next call
    // shows.
    EXPECT_EQ(S_FALSE, pins->Skip(3)) << "only two pins";
    EXPECT_EQ(S_FALSE, pins->Next(1, got, &fetched));

    // The pins stay the same and only the version moves. Next, Skip and Clone all refuse until
    // Reset brings the enumerator up to date.
    filter->IncrementPinVersion();
    EXPECT_EQ(VFW_E_ENUM_OUT_OF_SYNC, pins->Next(1, got, &fetched));
    EXPECT_EQ(VFW_E_ENUM_OUT_OF_SYNC, pins->Skip(1));
    EXPECT_EQ(VFW_E_ENUM_OUT_OF_SYNC, pins->Clone(clone.Out()));
    EXPECT_EQ(S_OK, pins->Reset());
    EXPECT_EQ(S_OK, pins->Next(1, got, nullptr));
    ReleaseAll(got, 1);
}

TEST(EnumMediaTypesTest, NextSkipResetClone) {
    CTestSource* source = new CTestSource();
    VtComPtr<IBaseFilter> owner(source);
    // Three different types, so the type that comes back tells which position was read.
    const CMediaType offered[] = {VideoType(kFourccA, 64, 48), VideoType(kFourccB, 32, 16),
                                  VideoType(kFourccA, 16, 16)};
    source->Pin()->m_types.assign(std::begin(offered), std::end(offered));

    VtComPtr<IEnumMediaTypes> types;
    ASSERT_EQ(S_OK, source->Pin()->EnumMediaTypes(types.Out()));
    AM_MEDIA_TYPE* got[4] = {};
    ULONG fetched = 0;
    ASSERT_EQ(S_OK, types->Next(2, got, &fetched));
    ASSERT_EQ(2u, fetched);
    for (ULONG i = 0; i < fetched; ++i) {
        EXPECT_TRUE(CMediaType(*got[i]) == offered[i]) << i;
        EXPECT_NE(offered[i].Format(), got[i]->pbFormat) << "a copy of its own";
        // The caller owns both the structure and its format block, and DeleteMediaType frees the
        // two together.
        DeleteMediaType(got[i]);
    }
    EXPECT_EQ(S_FALSE, types->Next(4, got, &fetched)) << "one type was left";
    ASSERT_EQ(1u, fetched);
    EXPECT_TRUE(CMediaType(*got[0]) == offered[2]);
    DeleteMediaType(got[0]);

    EXPECT_EQ(S_OK, types->Reset());
    EXPECT_EQ(E_INVALIDARG, types->Next(2, got, nullptr));
    EXPECT_EQ(S_OK, types->Skip(2));
    VtComPtr<IEnumMediaTypes> clone;
    ASSERT_EQ(S_OK, types->Clone(clone.Out()));
    ASSERT_EQ(S_OK, clone->Next(1, got, nullptr));
    EXPECT_TRUE(CMediaType(*got[0]) == offered[2]);
    DeleteMediaType(got[0]);
    EXPECT_EQ(S_FALSE, clone->Skip(1));
    // Reading through the clone did not use up the original's last type, so one of the two skips
    // still finds something.
    EXPECT_EQ(S_FALSE, types->Skip(2)) << "one type was left";

    // This version belongs to the pin that lists the types, while the pin enumerator above follows
    // a version kept by the filter.
    source->Pin()->IncrementTypeVersion();
    EXPECT_EQ(VFW_E_ENUM_OUT_OF_SYNC, types->Next(1, got, &fetched));
    EXPECT_EQ(VFW_E_ENUM_OUT_OF_SYNC, types->Skip(1));
    EXPECT_EQ(VFW_E_ENUM_OUT_OF_SYNC, types->Clone(clone.Out()));
    EXPECT_EQ(S_OK, types->Reset());
    ASSERT_EQ(S_OK, types->Next(1, got, nullptr));
    EXPECT_TRUE(CMediaType(*got[0]) == offered[0]);
    DeleteMediaType(got[0]);
}

TEST(EnumMediaTypesTest, EnumeratorKeepsItsFilterAlive) {
    // Taken before the filter exists, so the final comparison does not depend on objects that
    // other tests hold.
    LONG before = CUnknown::ObjectsActive();
    CTestSource* source = new CTestSource();
    source->Pin()->m_types = {VideoType(kFourccA, 64, 48)};
    VtComPtr<IEnumMediaTypes> types;
    {
        // owner lets go at the closing brace, which leaves types as the one thing the test holds.
        // Next then has to read the list of a pin whose filter is kept alive by the enumerator
        // alone.
        VtComPtr<IBaseFilter> owner(source);
        ASSERT_EQ(S_OK, source->Pin()->EnumMediaTypes(types.Out()));
    }
    AM_MEDIA_TYPE* got = nullptr;
    ASSERT_EQ(S_OK, types->Next(1, &got, nullptr));
    DeleteMediaType(got);
    types.Reset();
    EXPECT_EQ(before, CUnknown::ObjectsActive()) << "filter, pin and enumerator all gone";
}

}  // namespace
