/*
 * Checks how a media type owns its format block: copying, replacing, resizing and freeing it, and
 * what remains when an allocation fails. The helpers build blocks with recognizable bytes and read
 * them back as vectors, so contents and addresses can be compared separately. NoMemory makes task
 * allocations fail for the length of a scope, which is why tests prepare their types before
 * opening one. The last tests cover bitmap sizes and the failure hook itself.
 */
#include <gtest/gtest.h>

#include <vector>

#include "baseclasses/media_type.h"
#include "baseclasses/task_mem.h"
#include "platform/dshow_guids.h"

namespace {

using Bytes = std::vector<BYTE>;

// A null block reads as empty whatever cbFormat says, so a stale length is never followed.
Bytes BlockOf(const AM_MEDIA_TYPE& mt) {
    if (mt.pbFormat == nullptr) {
        return Bytes();
    }
    return Bytes(mt.pbFormat, mt.pbFormat + mt.cbFormat);
}

// Bytes count up from the seed and wrap at 256: Pattern(10, 7) is 7 to 16.
Bytes Pattern(size_t n, BYTE seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) {
        b[i] = (BYTE)(seed + i);
    }
    return b;
}

// Callers may pass an empty block even while allocations fail, since a length of 0 needs no
// memory.
CMediaType VideoType(const Bytes& block) {
    CMediaType mt(&MEDIATYPE_Video);
    mt.SetSubtype(&MEDIASUBTYPE_YUY2);
    mt.SetFormatType(&FORMAT_VideoInfo);
    mt.SetTemporalCompression(TRUE);
    mt.SetSampleSize(614400);
    EXPECT_TRUE(mt.SetFormat(block.data(), (ULONG)block.size()));
    return mt;
}

// Fails the task allocations for as long as it lives.
class NoMemory {
public:
    // Lets skip allocations through and fails those after it. Vectors do not use the task
    // allocator, so Pattern and BlockOf still work inside the scope.
    explicit NoMemory(long skip = 0) { VtTaskMemFailAfter(skip, -1); }
    // Runs on an early return from a failed ASSERT too. It switches the hook off entirely, so an
    // inner NoMemory would also end an outer one.
    ~NoMemory() { VtTaskMemFailNone(); }
};

TEST(MediaTypeTest, InitialState) {
    CMediaType mt;
    EXPECT_TRUE(mt.majortype == GUID_NULL);
    EXPECT_TRUE(mt.subtype == GUID_NULL);
    EXPECT_TRUE(mt.formattype == GUID_NULL);
    EXPECT_TRUE(mt.IsFixedSize());
    EXPECT_EQ(1u, mt.GetSampleSize());
    EXPECT_FALSE(mt.IsTemporalCompressed());
    EXPECT_EQ(0u, mt.FormatLength());
    EXPECT_EQ(nullptr, mt.Format());
    EXPECT_EQ(nullptr, mt.pUnk);
    EXPECT_FALSE(mt.IsValid());
    CMediaType video(&MEDIATYPE_Video);
    EXPECT_TRUE(video.IsValid());
    EXPECT_TRUE(*video.Type() == MEDIATYPE_Video);
}

TEST(MediaTypeTest, SampleSize) {
    CMediaType mt;
    mt.SetSampleSize(4096);
    EXPECT_TRUE(mt.IsFixedSize());
    EXPECT_EQ(4096u, mt.GetSampleSize());
    mt.SetSampleSize(0);
    EXPECT_FALSE(mt.IsFixedSize());
    EXPECT_EQ(0u, mt.GetSampleSize());
    // Gives it a fixed size again first, so that SetVariableSize has something to clear.
    mt.SetSampleSize(8);
    mt.SetVariableSize();
    EXPECT_EQ(0u, mt.GetSampleSize());
}

TEST(MediaTypeTest, PartiallySpecified) {
    struct Case {
        const char* name;
        GUID major, sub, format;
        bool partial;
    };
    const Case kCases[] = {
        {"all given", MEDIATYPE_Video, MEDIASUBTYPE_YUY2, FORMAT_VideoInfo, false},
        {"no major type", GUID_NULL, MEDIASUBTYPE_YUY2, FORMAT_VideoInfo, true},
        {"no format type", MEDIATYPE_Video, MEDIASUBTYPE_YUY2, GUID_NULL, true},
        {"no subtype is not looked at", MEDIATYPE_Video, GUID_NULL, FORMAT_VideoInfo, false},
    };
    for (const Case& c : kCases) {
        CMediaType mt(&c.major);
        mt.SetSubtype(&c.sub);
        mt.SetFormatType(&c.format);
        // IsPartiallySpecified returns a BOOL, and comparing it with FALSE turns any nonzero value
        // into true.
        EXPECT_EQ(c.partial, mt.IsPartiallySpecified() != FALSE) << c.name;
    }
}

TEST(MediaTypeTest, DeepCopies) {
    CMediaType a = VideoType(Pattern(88, 1));
    CMediaType b(a);
    // Different addresses with equal bytes prove a deep copy; a shared block would be freed twice.
    EXPECT_NE(a.pbFormat, b.pbFormat);
    EXPECT_EQ(BlockOf(a), BlockOf(b));
    EXPECT_TRUE(b.subtype == MEDIASUBTYPE_YUY2);
    EXPECT_EQ(614400u, b.GetSampleSize());
    EXPECT_TRUE(b.IsTemporalCompressed());

    CMediaType c;
    c = a;
    EXPECT_NE(a.pbFormat, c.pbFormat);
    EXPECT_EQ(BlockOf(a), BlockOf(c));
    // Going through a reference hides the self-assignment from compiler warnings. Freeing the old
    // block before copying would destroy the source here.
    const CMediaType& self = c;
    c = self;
    EXPECT_EQ(BlockOf(a), BlockOf(c)) << "assignment to itself";

    // Starts with 10 bytes of its own, so Set has to replace a block of another length with the 88
    // bytes.
    CMediaType d = VideoType(Pattern(10, 7));
    EXPECT_EQ(S_OK, d.Set(static_cast<const AM_MEDIA_TYPE&>(a)));
    EXPECT_EQ(BlockOf(a), BlockOf(d));

    HRESULT hr = S_OK;
    CMediaType e(static_cast<const AM_MEDIA_TYPE&>(a), &hr);
    EXPECT_EQ(S_OK, hr);
    EXPECT_EQ(BlockOf(a), BlockOf(e));
}

TEST(MediaTypeTest, CopyOutOfMemory) {
    CMediaType a = VideoType(Pattern(88, 1));
    HRESULT hr = S_OK;
    {
        NoMemory none;
        // A constructor cannot return a result, so the failure comes back through hr. The GUIDs
        // are copied all the same, and the length drops to 0 along with the missing block.
        CMediaType b(a, &hr);
        EXPECT_EQ(E_OUTOFMEMORY, hr);
        EXPECT_EQ(0u, b.cbFormat);
        EXPECT_EQ(nullptr, b.pbFormat);
        EXPECT_TRUE(b.majortype == MEDIATYPE_Video);
        CMediaType c = VideoType({});
        EXPECT_EQ(E_OUTOFMEMORY, c.Set(a));
        EXPECT_EQ(0u, c.cbFormat);
    }
}

TEST(MediaTypeTest, SetFormatAndReset) {
    CMediaType mt;
    Bytes block = Pattern(40, 3);
    EXPECT_TRUE(mt.SetFormat(block.data(), (ULONG)block.size()));
    EXPECT_EQ(block, BlockOf(mt));
    {
        NoMemory none;
        Bytes other = Pattern(50, 9);
        EXPECT_FALSE(mt.SetFormat(other.data(), (ULONG)other.size()));
    }
    EXPECT_EQ(block, BlockOf(mt)) << "a failed SetFormat keeps the old block";
    EXPECT_TRUE(mt.SetFormat(nullptr, 0));
    EXPECT_EQ(0u, mt.cbFormat);
    EXPECT_EQ(nullptr, mt.pbFormat);
    EXPECT_TRUE(mt.SetFormat(block.data(), (ULONG)block.size()));
    // The source lies inside the block being replaced, so the 16 bytes must be copied before the
    // old block is freed. Offsets 8 to 23 of the original 40 remain.
    EXPECT_TRUE(mt.SetFormat(mt.pbFormat + 8, 16)) << "from inside its own block";
    EXPECT_EQ(Bytes(block.begin() + 8, block.begin() + 24), BlockOf(mt));
    mt.ResetFormatBuffer();
    EXPECT_EQ(0u, mt.cbFormat);
    EXPECT_EQ(nullptr, mt.pbFormat);
}

TEST(MediaTypeTest, AllocFormatBuffer) {
    CMediaType mt;
    BYTE* first = mt.AllocFormatBuffer(64);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(64u, mt.cbFormat);
    EXPECT_EQ(first, mt.AllocFormatBuffer(64)) << "same length: the block it has";
    std::memset(first, 0x5A, 64);
    {
        NoMemory none;
        EXPECT_EQ(nullptr, mt.AllocFormatBuffer(128));
    }
    EXPECT_EQ(64u, mt.cbFormat);
    EXPECT_EQ(first, mt.pbFormat);
    EXPECT_EQ(Bytes(64, 0x5A), BlockOf(mt));
    // Null does not mean that the block is gone: a request for 0 bytes returns null and leaves the
    // 64 bytes in place.
    EXPECT_EQ(nullptr, mt.AllocFormatBuffer(0));
    EXPECT_EQ(64u, mt.cbFormat);
    BYTE* second = mt.AllocFormatBuffer(16);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(16u, mt.cbFormat);
}

TEST(MediaTypeTest, ReallocFormatBuffer) {
    struct Case {
        const char* name;
        ULONG from, to;
    };
    const Case kCases[] = {{"grows", 40, 100}, {"shrinks", 100, 40}, {"from none", 0, 30}};
    for (const Case& c : kCases) {
        CMediaType mt;
        Bytes old = Pattern(c.from, 1);
        mt.SetFormat(old.data(), c.from);
        ASSERT_NE(nullptr, mt.ReallocFormatBuffer(c.to)) << c.name;
        EXPECT_EQ(c.to, mt.cbFormat) << c.name;
        // Only the shorter length is compared: growing from 40 to 100 keeps 40 bytes, and the 60
        // new ones have no promised content.
        ULONG kept = c.from < c.to ? c.from : c.to;
        EXPECT_EQ(Bytes(old.begin(), old.begin() + kept), Bytes(mt.pbFormat, mt.pbFormat + kept))
            << c.name;
    }
    // Out of memory: the old block and its length stay.
    CMediaType mt;
    Bytes old = Pattern(100, 1);
    mt.SetFormat(old.data(), 100);
    BYTE* block = mt.pbFormat;
    {
        NoMemory none;
        // Shrinking goes through the allocator as well, so it can fail like growing does.
        EXPECT_EQ(nullptr, mt.ReallocFormatBuffer(40));
        EXPECT_EQ(nullptr, mt.ReallocFormatBuffer(400));
    }
    EXPECT_EQ(block, mt.pbFormat);
    EXPECT_EQ(old, BlockOf(mt));
}

TEST(MediaTypeFunctionsTest, CreateAndDelete) {
    CMediaType a = VideoType(Pattern(88, 1));
    AM_MEDIA_TYPE* created = CreateMediaType(&a);
    ASSERT_NE(nullptr, created);
    EXPECT_NE(a.pbFormat, created->pbFormat);
    EXPECT_EQ(BlockOf(a), BlockOf(*created));
    EXPECT_TRUE(created->subtype == MEDIASUBTYPE_YUY2);
    DeleteMediaType(created);
    DeleteMediaType(nullptr);

    // The structure, then the block: either failing gives NULL and leaks nothing.
    for (long skip = 0; skip < 2; ++skip) {
        // Made anew in each round, which sets the count again: skip 0 fails the structure, skip 1
        // fails the block after it.
        NoMemory none(skip);
        EXPECT_EQ(nullptr, CreateMediaType(&a)) << "allocation " << skip << " fails";
    }
}

TEST(MediaTypeFunctionsTest, CopyAndFree) {
    CMediaType a = VideoType(Pattern(88, 1));
    // Left uninitialized on purpose: CopyMediaType has to treat its target as raw memory and must
    // not free what it finds there.
    AM_MEDIA_TYPE target;
    EXPECT_EQ(S_OK, CopyMediaType(&target, &a));
    EXPECT_EQ(BlockOf(a), BlockOf(target));
    EXPECT_NE(a.pbFormat, target.pbFormat);
    FreeMediaType(target);
    EXPECT_EQ(0u, target.cbFormat);
    EXPECT_EQ(nullptr, target.pbFormat);
    EXPECT_EQ(nullptr, target.pUnk);
    FreeMediaType(target);  // twice is harmless

    {
        NoMemory none;
        EXPECT_EQ(E_OUTOFMEMORY, CopyMediaType(&target, &a));
    }
    EXPECT_EQ(0u, target.cbFormat);
    EXPECT_EQ(nullptr, target.pbFormat);
    EXPECT_EQ(nullptr, target.pUnk);
    EXPECT_TRUE(target.majortype == MEDIATYPE_Video);

    // A length with no block behind it copies as no block.
    AM_MEDIA_TYPE lying = a;
    // The plain structure copy shares a's block. Dropping the pointer leaves a as the only owner,
    // and lying needs no freeing.
    lying.pbFormat = nullptr;
    lying.cbFormat = 100000;
    EXPECT_EQ(S_OK, CopyMediaType(&target, &lying));
    EXPECT_EQ(0u, target.cbFormat);
    EXPECT_EQ(nullptr, target.pbFormat);
}

TEST(MediaTypeFunctionsTest, GetBitmapSize) {
    struct Case {
        const char* name;
        LONG width, height;
        WORD bitCount;
        DWORD size;
    };
    const Case kCases[] = {
        // 640 x 3 = 1920 bytes a row, x 480
        {"640x480 24-bit", 640, 480, 24, 921600},
        {"top-down counts abs(height)", 640, -480, 24, 921600},
        // 641 x 24 = 15384 bits, rounded up to 15392 (481 DWORDs) = 1924 bytes, x 480
        {"rows round up to DWORDs", 641, 480, 24, 923520},
        // 33 bits -> 2 DWORDs = 8 bytes, x 2
        {"1-bit rows", 33, 2, 1, 16},
        {"height 0", 640, 0, 24, 0},
        // 65535 x 4 = 262140 bytes a row, x 65535 = 17179344900 > 2^32 - 1
        {"does not fit a DWORD", 65535, 65535, 32, 0xFFFFFFFFu},
    };
    for (const Case& c : kCases) {
        BITMAPINFOHEADER h;
        // Zeroes the fields that the table does not vary, so compression and image size are 0 in
        // every case.
        std::memset(&h, 0, sizeof(h));
        h.biSize = sizeof(h);
        h.biWidth = c.width;
        h.biHeight = c.height;
        h.biBitCount = c.bitCount;
        // In the overflow case, 32-bit arithmetic would wrap 17179344900 to 4294443012, which
        // looks like a real size; the result is 0xFFFFFFFF instead.
        EXPECT_EQ(c.size, GetBitmapSize(&h)) << c.name;
    }
}

TEST(TaskMemTest, FailureHook) {
    long before = VtTaskMemAttempts();
    // Skips one and fails two: a succeeds, b and c fail, d succeeds. A reallocation uses up a
    // failure just as an allocation does.
    VtTaskMemFailAfter(1, 2);
    void* a = VtTaskMemAlloc(8);
    void* b = VtTaskMemAlloc(8);
    void* c = VtTaskMemRealloc(a, 16);
    void* d = VtTaskMemAlloc(8);
    VtTaskMemFailNone();
    EXPECT_NE(nullptr, a) << "the first one is skipped";
    EXPECT_EQ(nullptr, b);
    EXPECT_EQ(nullptr, c) << "a failed reallocation leaves the block";
    EXPECT_NE(nullptr, d) << "then allocations succeed again";
    // Failed attempts are counted as well, hence 4 and not 2.
    EXPECT_EQ(before + 4, VtTaskMemAttempts());
    // The failed reallocation left a valid, so it still has to be freed here.
    VtTaskMemFree(a);
    VtTaskMemFree(d);
}

}  // namespace
