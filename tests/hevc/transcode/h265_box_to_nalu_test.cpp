// CH265BoxToNaluTranscoder on hand-made samples: stored parameter sets, where they are
// put, malformed samples, and ContainsParameterSets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/annexb_units.h"
#include "common/length_prefixed_units.h"
#include "hevc/transcode/cbuffer.h"
#include "hevc/transcode/h265_box_to_nalu.h"
#include "hevc/transcode/transcode_test_support.h"

namespace {

using namespace hevc_test;

const Bytes kSc4 = {0, 0, 0, 1};
const Bytes kVps = {0x40, 0x01, 0x0C, 0x01, 0xFF};
const Bytes kSps = {0x42, 0x01, 0x01, 0x21};
const Bytes kPps = {0x44, 0x01, 0xC0, 0xF7};
const Bytes kIdr = {0x26, 0x01, 0xAC, 0x11, 0x22};
const Bytes kTrail = {0x02, 0x01, 0xD0, 0x21};

Bytes Lp(const Bytes& unit) {
    return vt_test::LengthPrefixed({unit}, 4);
}
Bytes Ab(const Bytes& unit) {
    return vt_test::AnnexB({unit});
}

const Bytes kSets = Cat({Ab(kVps), Ab(kSps), Ab(kPps)});

struct Harness {
    RecordingSink sink;
    Owned<CH265BoxToNaluTranscoder> t;
    explicit Harness(const Bytes& sets) {
        t->Init(&sink, 0);
        if (!sets.empty())
            t->SetSequenceHeader(sets.data(), LONG(sets.size()));
    }
    int32_t Feed(const Bytes& sample, bool sync = false) {
        cMediaSampleContainer props;
        props.m_dwFlags = sync ? SAMPLE_FLAG_SYNCPOINT : 0;
        props.m_dwPictureType = sync ? kPictureTypeI : kPictureTypeOther;
        if (sync)
            t->OnSyncPoint();
        return t->Transcode(sample.data(), sample.data() + sample.size(), &props);
    }
};

TEST(BoxToNalu, SetSequenceHeader) {
    struct Case {
        const char* name;
        Bytes data;
        int32_t result;
        Bytes stored;  // as it appears in front of the first sample
    };
    const Case kCases[] = {
        // The zero of each following four-byte start code is not part of the unit before.
        {"three units behind four-byte start codes", kSets, 1, kSets},
        {"three-byte start codes", Cat({{0, 0, 1}, kVps, {0, 0, 1}, kSps}), 1,
         Cat({Ab(kVps), Ab(kSps)})},
        {"8 bytes: nothing given", {0, 0, 0, 1, 0x40, 0x01, 0x0C, 0x01}, 2, {}},
        // 00 00 01 40 01 0C 01 FF FF: one unit of 6 bytes.
        {"9 bytes",
         {0, 0, 1, 0x40, 0x01, 0x0C, 0x01, 0xFF, 0xFF},
         1,
         {0, 0, 0, 1, 0x40, 0x01, 0x0C, 0x01, 0xFF, 0xFF}},
        {"no start code at all", {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x11, 0x22, 0x33}, 2, {}},
        // Read as a start code, the first bytes here gave a unit length of -1.
        {"zeros before the first start code", Cat({{0, 0, 0, 0, 0, 0, 1}, {0x42, 0x01, 0xAA}}), 1,
         Ab({0x42, 0x01, 0xAA})},
        {"other bytes before the first start code", Cat({{0x12, 0x34, 0x56, 0x78}, kSets}), 1,
         kSets},
    };
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.name);
        RecordingSink sink;
        Owned<CH265BoxToNaluTranscoder> t;
        t->Init(&sink, 0);
        EXPECT_EQ(t->SetSequenceHeader(k.data.data(), LONG(k.data.size())), k.result);
        const Bytes sample = Lp(kTrail);
        t->Transcode(sample.data(), sample.data() + sample.size(), nullptr);
        ASSERT_EQ(sink.packets.size(), 1u);
        EXPECT_EQ(sink.packets[0].data, Cat({k.stored, Ab(kTrail)}));
    }
    RecordingSink sink;
    Owned<CH265BoxToNaluTranscoder> t;
    t->Init(&sink, 0);
    EXPECT_EQ(t->SetSequenceHeader(nullptr, 100), 2);
    EXPECT_EQ(t->SetSequenceHeader(kSets.data(), -1), 2);
}

TEST(BoxToNalu, WhereTheStoredSetsGo) {
    Harness r(kSets);
    const Bytes own = Cat({Lp(kSps), Lp(kIdr), Lp(kPps), Lp(kVps)});  // any order
    r.Feed(Lp(kTrail));      // first sample, not a sync point: sets in front
    r.Feed(Lp(kTrail));      // second: none
    r.Feed(Lp(kIdr), true);  // sync point: sets in front
    r.Feed(Lp(kTrail));      // none
    r.Feed(own, true);       // sync point with its own VPS, SPS and PPS: none
    r.Feed(Lp(kTrail));      // and none after it
    r.Feed(Cat({Lp(kSps), Lp(kPps), Lp(kIdr)}), true);  // no VPS of its own: sets
    ASSERT_EQ(r.sink.packets.size(), 7u);
    EXPECT_EQ(r.sink.packets[0].data, Cat({kSets, Ab(kTrail)}));
    EXPECT_EQ(r.sink.packets[1].data, Ab(kTrail));
    EXPECT_EQ(r.sink.packets[2].data, Cat({kSets, Ab(kIdr)}));
    EXPECT_EQ(r.sink.packets[3].data, Ab(kTrail));
    EXPECT_EQ(r.sink.packets[4].data, Cat({Ab(kSps), Ab(kIdr), Ab(kPps), Ab(kVps)}));
    EXPECT_EQ(r.sink.packets[5].data, Ab(kTrail));
    EXPECT_EQ(r.sink.packets[6].data, Cat({kSets, Ab(kSps), Ab(kPps), Ab(kIdr)}));
    EXPECT_EQ(r.sink.packets[2].pictureType, kPictureTypeI);
    EXPECT_EQ(r.sink.packets[2].flags, SAMPLE_FLAG_SYNCPOINT);
    EXPECT_EQ(r.sink.packets[3].pictureType, kPictureTypeOther);
    EXPECT_EQ(r.t->EndOfStream(), kTranscodeDone);
    EXPECT_EQ(r.sink.packets.size(), 7u);  // nothing held between samples
}

// A sample without one whole unit has nothing to deliver.
TEST(BoxToNalu, SamplesWithoutAWholeUnitAreDroppedAndTheNextConverts) {
    struct Case {
        const char* name;
        Bytes sample;
    };
    const Case kCases[] = {
        {"a single zero length field", {0, 0, 0, 0}},
        {"a length past the end", {0, 0, 0, 9, 0x02, 0x01}},
        {"fewer than four bytes", {0, 0, 1}},
        {"a zero length field, then a length past the end",
         {0, 0, 0, 0, 0, 0, 0, 9, 0x26, 0x01, 0x11}},
    };
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.name);
        Harness r(kSets);
        EXPECT_EQ(r.Feed(k.sample, true), -1);
        EXPECT_TRUE(r.sink.packets.empty());
        // The stored sets were due for the dropped sample: they lead the next one that
        // goes out, or the pictures after it would have no parameter sets.
        EXPECT_EQ(r.Feed(Lp(kTrail)), 1);
        ASSERT_EQ(r.sink.packets.size(), 1u);
        EXPECT_EQ(r.sink.packets[0].data, Cat({kSets, Ab(kTrail)}));
    }
}

// Behind the last whole unit of a sample, bytes that cannot be delivered: too few to
// hold a unit, or a length field that runs past the sample (a unit cut short, with
// anything behind it). The whole units go out, with the stored sets in front when they
// are due, and only the tail is left out; the answer still tells of a malformed sample.
TEST(BoxToNalu, ABrokenTailIsLeftOutAndTheWholeUnitsDelivered) {
    struct Tail {
        const char* name;
        Bytes bytes;
    };
    const Tail kTails[] = {
        // 00 00 00 09 | 26 01 11: an IDR slice unit of 9 bytes with 3 of them there.
        {"a slice whose length runs 6 bytes past the end", {0, 0, 0, 9, 0x26, 0x01, 0x11}},
        {"a length 1 byte past the end", {0, 0, 0, 3, 0x26, 0x01}},
        {"a length far past the end", {0, 0x10, 0, 0, 0x26, 0x01, 0xAC}},
        {"a length of 2^32 - 1", {0xFF, 0xFF, 0xFF, 0xFF, 0x26, 0x01}},
        {"a length past the end, then a whole unit", Cat({{0, 0, 0, 40, 0x26, 0x01}, Lp(kTrail)})},
        {"a zero length field, then a length past the end",
         {0, 0, 0, 0, 0, 0, 0, 9, 0x26, 0x01, 0x11}},
        {"a length field cut to 1 byte", {0}},
        {"a length field cut to 2 bytes", {0, 0}},
        {"a length field cut to 3 bytes", {0, 0, 0}},
        {"a zero length field with nothing behind it", {0, 0, 0, 0}},
        {"three stray bytes", {0xAB, 0xCD, 0xEF}},
    };
    struct Situation {
        const char* name;
        bool soundSampleFirst;  // a sound sample, no sync point, goes before
        bool sync;
        Bytes units;      // the broken sample's whole units
        Bytes delivered;  // what goes out for them
    };
    const Situation kSituations[] = {
        {"a sync sample", false, true, Cat({Lp(kIdr), Lp(kIdr)}), Cat({kSets, Ab(kIdr), Ab(kIdr)})},
        {"the first sample, no sync point", false, false, Lp(kTrail), Cat({kSets, Ab(kTrail)})},
        {"a later sample, no sync point", true, false, Cat({Lp(kTrail), Lp(kTrail)}),
         Cat({Ab(kTrail), Ab(kTrail)})},
        {"a sync sample with its own sets", true, true,
         Cat({Lp(kVps), Lp(kSps), Lp(kPps), Lp(kIdr)}),
         Cat({Ab(kVps), Ab(kSps), Ab(kPps), Ab(kIdr)})},
    };
    for (const Tail& tail : kTails) {
        for (const Situation& at : kSituations) {
            SCOPED_TRACE(std::string(tail.name) + " behind " + at.name);
            Harness r(kSets);
            if (at.soundSampleFirst)
                EXPECT_EQ(r.Feed(Lp(kTrail)), 1);
            const size_t before = r.sink.packets.size();
            EXPECT_EQ(r.Feed(Cat({at.units, tail.bytes}), at.sync), -1);
            // Nothing of the tail is held back for later: the next sample, no sync point,
            // goes alone and whole.
            EXPECT_EQ(r.Feed(Lp(kTrail)), 1);
            std::vector<Bytes> got;
            for (size_t i = before; i < r.sink.packets.size(); ++i)
                got.push_back(r.sink.packets[i].data);
            EXPECT_EQ(got, (std::vector<Bytes>{at.delivered, Ab(kTrail)}));
            if (r.sink.packets.size() == before + 2) {
                const Packet& out = r.sink.packets[before];
                EXPECT_EQ(out.flags, at.sync ? SAMPLE_FLAG_SYNCPOINT : 0u);
                EXPECT_EQ(out.pictureType, at.sync ? kPictureTypeI : kPictureTypeOther);
            }
        }
    }
}

// A VPS, SPS or PPS in the tail does not go out, so it does not stand in for the stored
// one: the delivered picture would have none.
TEST(BoxToNalu, ParameterSetsInABrokenTailDoNotReplaceTheStoredOnes) {
    const Bytes vpsSpsIdr = Cat({Lp(kVps), Lp(kSps), Lp(kIdr)});
    struct Case {
        const char* name;
        Bytes sample;
    };
    const Case kCases[] = {
        {"a PPS whose length runs past the end", Cat({vpsSpsIdr, {0, 0, 0, 99, 0x44, 0x01}})},
        {"a zero length field and a byte that reads as a PPS header",
         Cat({vpsSpsIdr, {0, 0, 0, 0, 0x44}})},
    };
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.name);
        Harness r(kSets);
        EXPECT_EQ(r.Feed(k.sample, true), -1);
        ASSERT_EQ(r.sink.packets.size(), 1u);
        EXPECT_EQ(r.sink.packets[0].data, Cat({kSets, Ab(kVps), Ab(kSps), Ab(kIdr)}));
    }
}

TEST(BoxToNalu, ResetDiscardsTheStoredSets) {
    Harness r(kSets);
    r.t->Reset();
    r.Feed(Lp(kIdr), true);
    ASSERT_EQ(r.sink.packets.size(), 1u);
    EXPECT_EQ(r.sink.packets[0].data, Ab(kIdr));
    // SetSequenceHeader appends to what is stored.
    r.t->SetSequenceHeader(Ab(kVps).data(), LONG(Ab(kVps).size()));
    const Bytes more = Cat({Ab(kSps), Ab(kPps)});
    r.t->SetSequenceHeader(more.data(), LONG(more.size()));
    r.Feed(Lp(kTrail));
    EXPECT_EQ(r.sink.packets[1].data, Cat({kSets, Ab(kTrail)}));
}

// A new format's sets take the old ones' place; they lead the next sample and the sync
// samples after it.
TEST(BoxToNalu, ChangeFormatReplacesTheStoredSets) {
    Harness r(kSets);
    r.Feed(Lp(kIdr), true);
    const Bytes otherSps = {0x42, 0x01, 0x01, 0x22};
    const Bytes otherSets = Cat({Ab(kVps), Ab(otherSps), Ab(kPps)});
    EXPECT_EQ(r.t->ChangeFormat(0, otherSets.data(), LONG(otherSets.size())), kTranscodeDone);
    r.Feed(Lp(kIdr), true);
    r.Feed(Lp(kTrail));
    r.Feed(Lp(kIdr), true);
    ASSERT_EQ(r.sink.packets.size(), 4u);
    EXPECT_EQ(r.sink.packets[0].data, Cat({kSets, Ab(kIdr)}));
    EXPECT_EQ(r.sink.packets[1].data, Cat({otherSets, Ab(kIdr)}));
    EXPECT_EQ(r.sink.packets[2].data, Ab(kTrail));
    EXPECT_EQ(r.sink.packets[3].data, Cat({otherSets, Ab(kIdr)}));
    // A format without sets leaves none.
    EXPECT_EQ(r.t->ChangeFormat(0, nullptr, 0), 2);
    r.Feed(Lp(kIdr), true);
    EXPECT_EQ(r.sink.packets.back().data, Ab(kIdr));
}

TEST(BoxToNalu, PropertiesAreCopiedOrZero) {
    Harness r({});
    const Bytes s = Lp(kTrail);
    cMediaSampleContainer props;
    props.m_dwFlags = SAMPLE_FLAG_DISCONTINUITY | SAMPLE_FLAG_TIMEVALID;
    props.m_dwPictureType = kPictureTypeOther;
    props.m_tStart = 100;
    props.m_tStop = 200;
    r.t->Transcode(s.data(), s.data() + s.size(), &props);
    r.t->Transcode(s.data(), s.data() + s.size(), nullptr);
    ASSERT_EQ(r.sink.packets.size(), 2u);
    EXPECT_EQ(r.sink.packets[0].flags, props.m_dwFlags);
    EXPECT_EQ(r.sink.packets[0].start, 100);
    EXPECT_EQ(r.sink.packets[0].stop, 200);
    EXPECT_EQ(r.sink.packets[0].pictureType, kPictureTypeOther);
    EXPECT_EQ(r.sink.packets[1].flags, 0u);
    EXPECT_EQ(r.sink.packets[1].start, 0);
    EXPECT_EQ(r.sink.packets[1].pictureType, kPictureTypeNone);
}

TEST(ContainsParameterSets, Cases) {
    struct Case {
        const char* name;
        Bytes data;
        bool want;
    };
    const Case kCases[] = {
        {"VPS, SPS and PPS", Cat({Lp(kVps), Lp(kSps), Lp(kPps), Lp(kIdr)}), true},
        {"in another order after a slice", Cat({Lp(kIdr), Lp(kPps), Lp(kVps), Lp(kSps)}), true},
        {"no PPS", Cat({Lp(kVps), Lp(kSps), Lp(kIdr)}), false},
        // A unit's type counts before its length is checked.
        {"a PPS whose length runs past the end", Cat({Lp(kVps), Lp(kSps), {0, 0, 0, 99, 0x44}}),
         true},
        {"a length past the end before the PPS", Cat({Lp(kVps), {0, 0, 0, 99}, kSps, Lp(kPps)}),
         false},
        {"forbidden bit set on the PPS", Cat({Lp(kVps), Lp(kSps), Lp({0xC4, 0x01, 0xC0})}), false},
        {"a length of 2^32 - 1", Cat({Lp(kVps), {0xFF, 0xFF, 0xFF, 0xFF, 0x42}}), false},
        {"empty", {}, false},
    };
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(ContainsParameterSets(k.data.data(), k.data.data() + k.data.size()), k.want);
    }
}

void* FailingRealloc(void*, size_t) {
    return nullptr;
}

// A sample that does not fit in the output buffer is dropped whole, not delivered as
// the parameter sets alone or with a piece missing.
TEST(BoxToNalu, SampleThatCannotBeStoredIsDropped) {
    Harness r(kSets);
    Bytes big = kIdr;
    big.resize(70000, 0x5A);
    const Bytes sample = Lp(big);
    const CBufferReallocFn previous = SetCBufferReallocHook(FailingRealloc);
    EXPECT_EQ(r.Feed(sample, true), -1);
    SetCBufferReallocHook(previous);
    EXPECT_TRUE(r.sink.packets.empty());
    // The sets stay due: a sample that is no sync point brings them too.
    EXPECT_EQ(r.Feed(sample), 1);
    ASSERT_EQ(r.sink.packets.size(), 1u);
    EXPECT_EQ(r.sink.packets[0].data, Cat({kSets, Ab(big)}));
}

}  // namespace
