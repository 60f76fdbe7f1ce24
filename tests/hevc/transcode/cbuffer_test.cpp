// The cBuffer family: growth, ranges, delivery, units opened and closed, the length to
// start-code conversion, and allocation failures injected below the buffers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "hevc/syntax/h265_parameter_sets.h"
#include "hevc/transcode/cbuffer.h"
#include "hevc/transcode/cbuffer_box.h"
#include "hevc/transcode/cbuffer_header.h"
#include "hevc/transcode/cbuffer_nalu.h"
#include "hevc/transcode/cbuffer_picture.h"
#include "hevc/transcode/transcode_test_support.h"

namespace {

using namespace hevc_test;

Bytes Content(const cBuffer& b) {
    return Bytes(b.Data(), b.Data() + b.Size());
}

// An allocator that fails on request and records what it was asked for.
struct AllocLog {
    bool fail = false;
    std::vector<size_t> sizes;
};
AllocLog g_alloc;
void* LoggingRealloc(void* block, size_t size) {
    g_alloc.sizes.push_back(size);
    return g_alloc.fail ? nullptr : std::realloc(block, size);
}

class HookedAllocator {
public:
    HookedAllocator() : previous_(SetCBufferReallocHook(LoggingRealloc)) { g_alloc = AllocLog(); }
    ~HookedAllocator() { SetCBufferReallocHook(previous_); }

private:
    CBufferReallocFn previous_;
};

// A buffer that must grow takes twice its shortfall or its own capacity again, whichever
// is more: small appends double it, a large one gets room for twice what is missing.
TEST(CBuffer, GrowsByTwiceTheShortfallButAtLeastDoubles) {
    struct Case {
        const char* name;
        int32_t capacity;
        int32_t shortfall;
        int32_t grown;  // capacity + max(2 x shortfall, capacity)
    };
    const Case kCases[] = {
        {"one byte short doubles", 16, 1, 32},                   // 16 + max(2, 16)
        {"half the capacity short doubles", 16, 8, 32},          // 16 + max(16, 16)
        {"ten bytes short takes twice ten", 16, 10, 36},         // 16 + max(20, 16)
        {"a large shortfall takes twice itself", 16, 100, 216},  // 16 + max(200, 16)
    };
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.name);
        cBuffer b(k.capacity);
        const Bytes full(size_t(k.capacity), 0xAB);
        ASSERT_EQ(b.Append(full.data(), k.capacity), 1);
        EXPECT_EQ(b.Capacity(), k.capacity);
        const Bytes more(size_t(k.shortfall), 0xCD);
        ASSERT_EQ(b.Append(more.data(), k.shortfall), 1);
        EXPECT_EQ(b.Capacity(), k.grown);
        EXPECT_EQ(Content(b), Cat({full, more}));
    }
}

// A picture that arrives in one-byte pieces must not cost a reallocation per byte.
TEST(CBuffer, ByteByByteGrowthReallocatesLogarithmically) {
    HookedAllocator hook;
    cBuffer b(16);
    g_alloc.sizes.clear();
    const BYTE byte = 0x5A;
    for (int i = 0; i < 1 << 20; ++i) {
        ASSERT_EQ(b.Append(&byte, 1), 1);
    }
    EXPECT_EQ(b.Size(), 1 << 20);
    // 16 doubling to 2^20 is 16 steps.
    EXPECT_LE(g_alloc.sizes.size(), 17u);
}

TEST(CBuffer, FailedGrowthKeepsBlockContentAndCapacity) {
    HookedAllocator hook;
    cBuffer b(8);
    const Bytes eight(8, 1);
    ASSERT_EQ(b.Append(eight.data(), 8), 1);
    g_alloc.fail = true;
    const Bytes more(5, 2);
    EXPECT_EQ(b.Append(more.data(), 5), -1);
    EXPECT_EQ(b.Grow(1), -1);
    EXPECT_EQ(b.Capacity(), 8);
    EXPECT_EQ(Content(b), eight);
    g_alloc.fail = false;
    EXPECT_EQ(b.Append(more.data(), 5), 1);
    EXPECT_EQ(Content(b), Cat({eight, more}));
}

// The count is held against the room left, never added to the write pointer, and the
// new capacity is worked out in 64 bits and capped.
TEST(CBuffer, GrowthIsCappedAndNeverWraps) {
    HookedAllocator hook;
    cBuffer b(16);
    g_alloc.fail = true;
    g_alloc.sizes.clear();
    const BYTE byte = 0;
    // A count near 2^31: twice the shortfall overflows 32 bits; the need is over the cap.
    EXPECT_EQ(b.Append(&byte, INT32_MAX), -1);
    EXPECT_TRUE(g_alloc.sizes.empty());  // refused before asking the allocator
    EXPECT_EQ(b.Grow(INT32_MAX), -1);
    EXPECT_TRUE(g_alloc.sizes.empty());
    // A need under the cap whose doubled growth is over it asks for the cap exactly.
    EXPECT_EQ(b.Grow(int32_t(kCBufferMaxCapacity) - 100), -1);
    ASSERT_EQ(g_alloc.sizes.size(), 1u);
    EXPECT_EQ(g_alloc.sizes[0], size_t(kCBufferMaxCapacity));
    EXPECT_EQ(b.Capacity(), 16);
    EXPECT_TRUE(b.IsEmpty());
}

TEST(CBuffer, FailedConstructionGrowsFromNothing) {
    HookedAllocator hook;
    g_alloc.fail = true;
    cBuffer b(100);
    EXPECT_EQ(b.Capacity(), 0);
    EXPECT_TRUE(b.IsEmpty());
    g_alloc.fail = false;
    const Bytes three = {1, 2, 3};
    EXPECT_EQ(b.Append(three.data(), 3), 1);
    EXPECT_EQ(Content(b), three);
    EXPECT_EQ(b.Capacity(), 6);
}

TEST(CBuffer, RefusedCounts) {
    cBuffer b(16);
    const Bytes two = {1, 2};
    EXPECT_EQ(b.Append(two.data(), -1), -1);
    EXPECT_EQ(b.Append(nullptr, 2), -1);
    EXPECT_EQ(b.Append(nullptr, 0), 1);
    EXPECT_TRUE(b.IsEmpty());
}

// An empty or reversed range appends nothing. A reversed range comes from a start code
// cut across two input samples; taken as a count it would be about 4 GB.
TEST(CBuffer, EmptyAndReversedRanges) {
    const Bytes data = {1, 2, 3, 4, 5, 6};
    struct Case {
        const char* name;
        size_t from, to;
        Bytes want;
    };
    const Case kCases[] = {
        {"forward", 1, 4, {2, 3, 4}},
        {"empty", 3, 3, {}},
        {"reversed by one", 3, 2, {}},
        {"reversed by three", 5, 2, {}},
    };
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.name);
        cBuffer b(4);
        EXPECT_EQ(b.AppendRange(data.data() + k.from, data.data() + k.to), 1);
        EXPECT_EQ(Content(b), k.want);
        cH265BoxBuffer box(4);
        box.BeginNal(0x40, 0x01, nullptr);
        EXPECT_EQ(box.AppendNalRange(data.data() + k.from, data.data() + k.to), 1);
        ASSERT_TRUE(box.FinishNal());
        // The length field counts the header and what the range appended.
        const uint32_t length = 2 + uint32_t(k.want.size());
        EXPECT_EQ(Content(box), Cat({{0, 0, 0, uint8_t(length), 0x40, 0x01}, k.want}));
    }
    cBuffer b(4);
    EXPECT_EQ(b.AppendRange(nullptr, nullptr), 1);
    EXPECT_TRUE(b.IsEmpty());
}

TEST(CBuffer, DeliverWithAndWithoutProperties) {
    RecordingSink sink;
    cBuffer b(16);
    b.SetSink(&sink);
    const Bytes data = {9, 8, 7};
    b.Deliver(data.data(), 3, nullptr);
    cMediaSampleContainer props;
    props.m_dwStream = 2;
    props.m_dwFlags = SAMPLE_FLAG_SYNCPOINT | SAMPLE_FLAG_TIMEVALID;
    props.m_dwPictureType = kPictureTypeI;
    props.m_tStart = 10;
    props.m_tStop = 20;
    b.Deliver(data.data(), 3, &props);
    ASSERT_EQ(sink.packets.size(), 2u);
    Packet none;
    none.data = data;
    none.length2 = none.length3 = 3;
    none.pictureType =
        kPictureTypeOther;  // without properties: stream 0, flags 0, zero times, kPictureTypeOther
    EXPECT_EQ(sink.packets[0], none);
    Packet with = none;
    with.stream = 2;
    with.flags = props.m_dwFlags;
    with.pictureType = kPictureTypeI;
    with.start = 10;
    with.stop = 20;
    EXPECT_EQ(sink.packets[1], with);
    // A buffer without a sink delivers nowhere.
    cBuffer lone(4);
    EXPECT_EQ(lone.Deliver(data.data(), 3, nullptr), kTranscodeDone);
}

TEST(CBuffer, FlushAndMoveTo) {
    RecordingSink sink;
    cBuffer a(4), b(4);
    a.SetSink(&sink);
    const Bytes data = {1, 2, 3, 4, 5};
    a.Append(data.data(), 5);
    a.MoveTo(nullptr);  // no target: nothing changes
    EXPECT_EQ(Content(a), data);
    a.MoveTo(&b);
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(Content(b), data);
    a.Flush();  // empty: nothing delivered
    EXPECT_TRUE(sink.packets.empty());
    b.SetSink(&sink);
    b.Flush();
    ASSERT_EQ(sink.packets.size(), 1u);
    EXPECT_EQ(sink.packets[0].data, data);
    EXPECT_EQ(sink.packets[0].pictureType, kPictureTypeOther);
    EXPECT_TRUE(b.IsEmpty());
}

TEST(H265NaluBuffer, ConvertToAnnexB) {
    struct Case {
        const char* name;
        Bytes in;
        int32_t result;
        Bytes out;  // the content after a result of 1
    };
    const Case kCases[] = {
        {"one unit", {0, 0, 0, 2, 0xAA, 0xBB}, 1, {0, 0, 0, 1, 0xAA, 0xBB}},
        {"two units",
         {0, 0, 0, 2, 0xAA, 0xBB, 0, 0, 0, 3, 1, 2, 3},
         1,
         {0, 0, 0, 1, 0xAA, 0xBB, 0, 0, 0, 1, 1, 2, 3}},
        {"empty", {}, 2, {}},
        {"a length past the end", {0, 0, 0, 5, 0xAA}, -1, {}},
        {"a length of 2^32 - 1 does not wrap", {0xFF, 0xFF, 0xFF, 0xFF, 0xAA, 0xBB}, -1, {}},
        {"only a zero length field", {0, 0, 0, 0}, -1, {}},
        {"four bytes or fewer", {0, 0, 1}, -1, {}},
        // Stray bytes too short for a length field and a unit: the sample is malformed.
        {"one unit and three stray bytes", {0, 0, 0, 2, 0xAA, 0xBB, 1, 2, 3}, -1, {}},
        {"one unit and one stray byte", {0, 0, 0, 2, 0xAA, 0xBB, 7}, -1, {}},
        {"one unit and four stray bytes", {0, 0, 0, 2, 0xAA, 0xBB, 0, 0, 0, 0}, -1, {}},
        {"a second length past the end", {0, 0, 0, 1, 0xAA, 0, 0, 0, 9, 1, 2}, -1, {}},
        {"a zero length between two units",
         {0, 0, 0, 0, 0, 0, 0, 1, 0xAA},
         1,
         {0, 0, 0, 1, 0, 0, 0, 1, 0xAA}},
        {"a zero length field with nothing behind it at the end",
         {0, 0, 0, 1, 0xAA, 0, 0, 0, 0},
         -1,
         {}},
    };
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.name);
        cH265NaluBuffer b(8);
        b.Append(k.in.data(), int32_t(k.in.size()));
        EXPECT_EQ(b.ConvertToAnnexB(), k.result);
        if (k.result == 1) {
            EXPECT_EQ(Content(b), k.out);
        }
        if (k.result == -1) {
            EXPECT_EQ(Content(b), k.in);  // left unchanged
        }
    }
}

TEST(H265NaluBuffer, FlushDropsAMalformedSampleAndGoesOn) {
    RecordingSink sink;
    cH265NaluBuffer b(8);
    b.SetSink(&sink);
    const Bytes bad = {0, 0, 0, 2, 0xAA, 0xBB, 1, 2, 3};
    b.Append(bad.data(), int32_t(bad.size()));
    EXPECT_EQ(b.Flush(), kTranscodeFailed);
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_TRUE(sink.packets.empty());
    const Bytes good = {0, 0, 0, 2, 0xAA, 0xBB};
    b.Append(good.data(), int32_t(good.size()));
    b.m_dwPictureType = kPictureTypeI;
    b.m_tStart = 5;
    EXPECT_EQ(b.Flush(), kTranscodeDone);
    ASSERT_EQ(sink.packets.size(), 1u);
    EXPECT_EQ(sink.packets[0].data, Bytes({0, 0, 0, 1, 0xAA, 0xBB}));
    EXPECT_EQ(sink.packets[0].pictureType, kPictureTypeI);
    EXPECT_EQ(sink.packets[0].start, 5);
}

TEST(H265BoxBuffer, BeginAndFinishUnits) {
    const BYTE prefix[5] = {0xAC, 1, 2, 3, 4};
    const Bytes payload = {9, 9, 9};
    struct Case {
        const char* name;
        BYTE h0, h1;
        Bytes want;
    };
    const Case kCases[] = {
        // 0x40 0x01: a VPS (type 32) gets no prefix; length 2 + 3.
        {"VPS", 0x40, 0x01, {0, 0, 0, 5, 0x40, 0x01, 9, 9, 9}},
        // 0x26 0x01: an IDR_W_RADL slice (type 19) gets the five prefix bytes: 2 + 5 + 3.
        {"IDR slice", 0x26, 0x01, {0, 0, 0, 10, 0x26, 0x01, 0xAC, 1, 2, 3, 4, 9, 9, 9}},
        // Type 23 is the last VCL type; 24 is not one.
        {"type 23", 0x2E, 0x01, {0, 0, 0, 10, 0x2E, 0x01, 0xAC, 1, 2, 3, 4, 9, 9, 9}},
        {"type 24", 0x30, 0x01, {0, 0, 0, 5, 0x30, 0x01, 9, 9, 9}},
    };
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.name);
        cH265BoxBuffer b(4);
        EXPECT_FALSE(b.FinishNal());  // nothing open
        b.BeginNal(k.h0, k.h1, prefix);
        EXPECT_TRUE(b.HasOpenNal());
        b.AppendNal(payload.data(), 3);
        EXPECT_TRUE(b.FinishNal());
        EXPECT_FALSE(b.HasOpenNal());
        EXPECT_EQ(Content(b), k.want);
    }
    // BeginNal closes the unit still open.
    cH265BoxBuffer b(4);
    b.BeginNal(0x40, 0x01, nullptr);
    b.AppendNal(payload.data(), 1);
    b.BeginNal(0x42, 0x01, nullptr);
    b.FinishNal();
    EXPECT_EQ(Content(b), Bytes({0, 0, 0, 3, 0x40, 0x01, 9, 0, 0, 0, 2, 0x42, 0x01}));
}

TEST(H265BoxBuffer, MoveToNeedsAnOpenUnitMoveAllToDoesNot) {
    cH265BoxBuffer b(4);
    cBuffer target(4);
    b.BeginNal(0x40, 0x01, nullptr);
    b.FinishNal();
    const Bytes unit = {0, 0, 0, 2, 0x40, 0x01};
    b.MoveTo(&target);  // content, but no open unit: nothing changes
    EXPECT_EQ(Content(b), unit);
    EXPECT_TRUE(target.IsEmpty());
    b.MoveAllTo(&target);
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_EQ(Content(target), unit);
    b.BeginNal(0x42, 0x01, nullptr);
    b.MoveTo(&target);  // the open unit is closed and moved
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_EQ(Content(target), Cat({unit, {0, 0, 0, 2, 0x42, 0x01}}));
}

TEST(H265BoxBuffer, AppendNalNeedsAnOpenUnit) {
    cH265BoxBuffer b(4);
    const Bytes data = {1, 2};
    EXPECT_EQ(b.AppendNal(data.data(), 2), -1);
    EXPECT_TRUE(b.IsEmpty());
}

TEST(H265BoxBuffer, TrailingZerosLeaveTheOpenUnitNeverItsHeader) {
    cH265BoxBuffer b(4);
    const Bytes payload = {7, 0, 0, 0};
    b.BeginNal(0x00, 0x00, nullptr);  // a header of zero bytes stays
    b.AppendNal(payload.data(), 4);
    b.TrimOpenNalTrailingZeros();
    b.FinishNal();
    EXPECT_EQ(Content(b), Bytes({0, 0, 0, 3, 0, 0, 7}));
    b.Reset();
    b.BeginNal(0x00, 0x00, nullptr);
    b.AppendNal(payload.data() + 1, 3);
    b.TrimOpenNalTrailingZeros();
    b.FinishNal();
    EXPECT_EQ(Content(b), Bytes({0, 0, 0, 2, 0, 0}));
}

// Without room for its length field and header no unit opens, so no length is ever
// written over bytes that are not there.
TEST(H265BoxBuffer, FailedBeginOpensNoUnit) {
    HookedAllocator hook;
    g_alloc.fail = true;
    cH265BoxBuffer b(0);
    b.BeginNal(0x40, 0x01, nullptr);
    EXPECT_FALSE(b.HasOpenNal());
    const Bytes data = {1, 2, 3};
    EXPECT_EQ(b.AppendNal(data.data(), 3), -1);
    EXPECT_FALSE(b.FinishNal());
    EXPECT_TRUE(b.IsEmpty());
}

TEST(PictureBuffer, PropertiesLiveUntilReset) {
    RecordingSink sink;
    cPictureBuffer p;
    EXPECT_EQ(p.Capacity(), 65536);
    EXPECT_EQ(p.m_dwPictureType, kPictureTypeNone);
    p.SetSink(&sink);
    p.BeginNal(0x26, 0x01, Bytes({0xAC, 0, 0, 0, 1}).data());
    p.SetPictureType(kPictureTypeI);
    p.m_dwFlags = SAMPLE_FLAG_TIMEVALID;
    p.m_tStart = 7;
    p.Flush();
    ASSERT_EQ(sink.packets.size(), 1u);
    EXPECT_EQ(sink.packets[0].pictureType, kPictureTypeI);
    EXPECT_EQ(sink.packets[0].start, 7);
    EXPECT_EQ(p.m_dwPictureType, kPictureTypeNone);  // Flush resets, properties too
    EXPECT_EQ(p.m_dwFlags, 0u);
    EXPECT_TRUE(p.IsEmpty());
}

// A picture can end in a closed unit (its suffix SEI): it is delivered all the same.
TEST(PictureBuffer, FlushDeliversContentWithoutAnOpenUnit) {
    RecordingSink sink;
    cPictureBuffer p;
    p.SetSink(&sink);
    p.BeginNal(0x50, 0x01, nullptr);
    p.FinishNal();
    p.Flush();
    ASSERT_EQ(sink.packets.size(), 1u);
    EXPECT_EQ(sink.packets[0].data, Bytes({0, 0, 0, 2, 0x50, 0x01}));
    EXPECT_EQ(sink.packets[0].pictureType, kPictureTypeNone);
}

TEST(HeaderBuffer, ParsesAUnitWithThreePayloadBytesOrMore) {
    // PPS payload 1100 0100: pps_pic_parameter_set_id ue '1' = 0, pps_seq_parameter_set_id
    // '1' = 0, dependent_slice_segments_enabled_flag 0, output_flag_present_flag 0,
    // num_extra_slice_header_bits '010' = 2.
    struct Case {
        const char* name;
        Bytes payload;
        unsigned extraBits;
    };
    const Case kCases[] = {
        {"three payload bytes", {0xC4, 0xF7, 0xC0}, 2},
        {"two payload bytes: not parsed", {0xC4, 0xF7}, 0},
    };
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.name);
        cHeaderBuffer h;
        EXPECT_EQ(h.Capacity(), 5120);
        h.BeginNal(0x44, 0x01, nullptr);
        h.AppendNal(k.payload.data(), int32_t(k.payload.size()));
        H265VpsRecord vps;
        H265SpsRecord* sps = new H265SpsRecord;
        H265PpsRecord pps;
        h.ParseParameterSet(&vps, sps, &pps);
        EXPECT_EQ(pps.num_extra_slice_header_bits, k.extraBits);
        EXPECT_EQ(vps.vps_video_parameter_set_id, kH265NoVps);  // untouched
        delete sps;
    }
}

}  // namespace
