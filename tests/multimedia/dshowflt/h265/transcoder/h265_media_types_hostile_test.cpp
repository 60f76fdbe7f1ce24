// Hostile format blocks and records on exactly sized blocks (ASan sees every read past
// them), and allocation failures injected at every step of the record and type builds.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "baseclasses/task_mem.h"
#include "hevc/nal/nal_unit_type.h"
#include "multimedia/dshowflt/h265/transcoder/h265_codec_data.h"
#include "multimedia/dshowflt/h265/transcoder/h265_media_types.h"
#include "multimedia/dshowflt/h265/transcoder/h265_subtypes.h"
#include "filter_test_support.h"

namespace {

using namespace transcoder_test;

// Copies the first n bytes into a vector of their own. n must not exceed b.size(), since the
// iterator sum is unchecked; 0 gives an empty vector.
Bytes Prefix(const Bytes& b, size_t n) {
    return Bytes(b.begin(), b.begin() + static_cast<long>(n));
}

// Both subtype families keep the FOURCC in their first four bytes, so Data1 can serve directly as
// the block's compression field.
CMediaType TypeOf(const GUID& subtype, const Bytes& codec) {
    CMediaType mt;
    SetMediaType(&mt, subtype, FORMAT_VideoInfo,
                 MakeFormatBlock(Layout::kVideoInfo, codec, subtype.Data1));
    return mt;
}

// Every prefix of each clip's boxed and bare record through the conversion to Annex B:
// only the whole record converts.
TEST(H265MediaTypesHostile, EveryPrefixOfARecordToAnnexB) {
    // A boxed form cut below 8 bytes loses part of the box header itself; from 8 bytes on, the
    // header is whole but announces more than is there. A bare form has no such outer size, so
    // only the counts and lengths inside the record can reveal the cut.
    for (const Clip& clip : LoadClips()) {
        SCOPED_TRACE(clip.name);
        struct Form {
            const GUID* subtype;
            Bytes codec;
        };
        for (const Form& f : {Form{&ISOMEDIATYPE_hvc1, HvcCBox(clip.ffmpegHvc1)},
                              Form{&MEDIASUBTYPE_hvc1, clip.ffmpegHvc1},
                              Form{&ISOMEDIATYPE_HEV1, HvcCBox(clip.ffmpegHev1)}}) {
            // n runs up to and including the full size. The last pass is therefore the one
            // conversion that must succeed, which shows that the earlier refusals come from the
            // cut and not from the record.
            for (size_t n = 0; n <= f.codec.size(); ++n) {
                SCOPED_TRACE(n);
                CMediaType mt = TypeOf(*f.subtype, Prefix(f.codec, n));
                const HRESULT hr = ConvertH265MediaType(&mt, kH265FormAnnexB);
                if (n == f.codec.size()) {
                    EXPECT_EQ(S_OK, hr);
                    EXPECT_TRUE(mt.subtype == MEDIASUBTYPE_h265);
                } else {
                    // The subtype must survive the refusal, because a caller reads it to learn
                    // what the block still holds.
                    EXPECT_EQ(VFW_E_INVALID_MEDIA_TYPE, hr);
                    EXPECT_TRUE(mt.subtype == *f.subtype);
                }
                // The other forms copy or reshape the record unread; they must stay
                // inside the block whatever it holds.
                for (int form = kH265FormIsoHvc1; form <= kH265FormHev1; ++form) {
                    // A new type for each target, since the conversion above may already have
                    // rewritten mt.
                    CMediaType other = TypeOf(*f.subtype, Prefix(f.codec, n));
                    // The result is left unchecked on purpose: a cut record may be accepted here
                    // because it is copied without being parsed. The call is made for the memory
                    // it touches.
                    ConvertH265MediaType(&other, static_cast<H265MediaForm>(form));
                    const BYTE* data;
                    DWORD length;
                    // Called only for its reads. data and length are not looked at afterwards, so
                    // it does not matter whether the call set them.
                    GetHvcCPayload(&other, &data, &length);
                }
            }
        }
    }
}

TEST(H265MediaTypesHostile, BoxSizes) {
    const Bytes record = LoadClips().front().ffmpegHvc1;
    // The box size counts its own 8-byte header. For a record of 100 bytes exact is 108, and both
    // 107 and 109 must be refused.
    const uint32_t exact = static_cast<uint32_t>(record.size() + 8);
    struct Case {
        const char* name;
        uint32_t size;
        HRESULT hr;
    };
    const Case cases[] = {
        {"0", 0, VFW_E_INVALID_MEDIA_TYPE},
        {"7", 7, VFW_E_INVALID_MEDIA_TYPE},
        {"8: an empty payload", 8, VFW_E_INVALID_MEDIA_TYPE},
        {"9: a one-byte record", 9, VFW_E_INVALID_MEDIA_TYPE},
        {"one short of the record", exact - 1, VFW_E_INVALID_MEDIA_TYPE},
        {"exact", exact, S_OK},
        {"one past the data", exact + 1, VFW_E_INVALID_MEDIA_TYPE},
        {"0xFFFFFFFF", 0xFFFFFFFF, VFW_E_INVALID_MEDIA_TYPE},
    };
    // The bytes behind the size field stay the same in all cases, so each verdict depends on the
    // announced size alone. 0xFFFFFFFF is there for 32-bit sums, which wrap once anything is added
    // to it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes box = HvcCBox(record);
        // Overwrites just the size, the first four bytes in big-endian order, and leaves the box
        // type and the record as they were.
        std::memcpy(box.data(), Be32(c.size).data(), 4);
        CMediaType mt = TypeOf(ISOMEDIATYPE_hev1, box);
        EXPECT_EQ(c.hr, ConvertH265MediaType(&mt, kH265FormAnnexB));
        CBuffer out;
        // The raw function must give the same verdict as the media type conversion, without a
        // format block around the data.
        EXPECT_EQ(c.hr, HvcCToAnnexB(box.data(), (int)box.size(), &out));
    }
}

TEST(H265MediaTypesHostile, CountsBeyondTheData) {
    // The fixed part of a record is 23 bytes, and its last byte, index 22, is the number of
    // arrays.
    const Bytes fixed = Prefix(LoadClips().front().ffmpegHvc1, 23);
    // Joins the fixed part to hand-made arrays and then sets the count at index 22, so that the
    // count and the bytes present can disagree.
    auto withArrays = [&](uint8_t numOfArrays, const Bytes& arrays) {
        Bytes r = Cat({fixed, arrays});
        r[22] = numOfArrays;
        return r;
    };
    struct Case {
        const char* name;
        Bytes record;
    };
    // An array is a header byte, a two-byte unit count, then a two-byte length before each unit.
    // In the first case A0 is the header, FF FF asks for 65535 units, and 0 4 with 1 2 3 4 is a
    // complete first unit; the second unit's length would lie past the end. The reader thus fails
    // only after it has accepted a unit.
    const Case cases[] = {
        {"numNalus 65535 with one short unit", withArrays(1, {0xA0, 0xFF, 0xFF, 0, 4, 1, 2, 3, 4})},
        {"numNalus 65535 and nothing behind", withArrays(1, {0xA0, 0xFF, 0xFF})},
        {"unit length 65535 with four bytes", withArrays(1, {0xA0, 0, 1, 0xFF, 0xFF, 1, 2, 3, 4})},
        {"numOfArrays 255 and no arrays", withArrays(255, {})},
        {"array header cut", withArrays(1, {0xA0, 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const GUID* subtype : {&MEDIASUBTYPE_hvc1, &ISOMEDIATYPE_hvc1}) {
            // The box gets a correct size, so the only thing wrong in either form is inside the
            // record.
            const Bytes codec = *subtype == ISOMEDIATYPE_hvc1 ? HvcCBox(c.record) : c.record;
            CMediaType mt = TypeOf(*subtype, codec);
            EXPECT_EQ(VFW_E_INVALID_MEDIA_TYPE, ConvertH265MediaType(&mt, kH265FormAnnexB));
            EXPECT_TRUE(mt.subtype == *subtype);
        }
        CBuffer out;
        EXPECT_EQ(VFW_E_INVALID_MEDIA_TYPE,
                  HvcCToAnnexB(c.record.data(), (int)c.record.size(), &out));
        // Nothing may be left in the output, not even the complete unit that the first case
        // delivers before its count runs out.
        EXPECT_EQ(0, out.m_nSize);
    }
}

// Every length of each layout's block, cut from a valid one, through every form and the
// codec-data access. A failure keeps the subtype; a conversion to another subtype gives
// a block whose codec data fits it exactly.
TEST(H265MediaTypesHostile, ShortFormatBlocks) {
    const Clip clip = LoadClips().front();
    const Bytes ps = AnnexB(
        LeadingUnits(clip.stream, {H265Nalu::VPS_NUT, H265Nalu::SPS_NUT, H265Nalu::PPS_NUT}));
    struct Source {
        const GUID* subtype;
        Bytes codec;
    };
    // One source for each shape of codec data: Annex B sets, a bare record and a boxed record.
    const Source sources[] = {{&MEDIASUBTYPE_h265, ps},
                              {&MEDIASUBTYPE_hvc1, clip.ffmpegHvc1},
                              {&ISOMEDIATYPE_hev1, HvcCBox(clip.ffmpegHev1)}};
    for (const Source& s : sources) {
        for (Layout layout : {Layout::kVideoInfo, Layout::kVideoInfo2, Layout::kMpeg2Video}) {
            const Bytes full = MakeFormatBlock(layout, s.codec, s.subtype->Data1);
            // Stops one short of the full block, so each length tried is a real cut. Small n also
            // cut the format header itself, before any codec data begins.
            for (size_t n = 0; n < full.size(); ++n) {
                SCOPED_TRACE(std::string(LayoutName(layout)) + " of " + std::to_string(n));
                const Bytes block = Prefix(full, n);
                {
                    CMediaType mt;
                    SetMediaType(&mt, *s.subtype, LayoutFormatType(layout), block);
                    const BYTE* data;
                    DWORD length;
                    // A cut block may be refused or may yield fewer bytes. On success the range
                    // must end inside the block; equality covers data that reaches the end and an
                    // empty range there.
                    if (SUCCEEDED(GetFormatExtraData(&mt, &data, &length))) {
                        EXPECT_LE(data + length, mt.pbFormat + mt.cbFormat);
                    }
                    if (SUCCEEDED(GetHvcCPayload(&mt, &data, &length))) {
                        EXPECT_LE(data + length, mt.pbFormat + mt.cbFormat);
                    }
                }
                // Walks the enum by value, which relies on the forms being consecutive from
                // kH265FormIsoHvc1 to kH265FormAnnexB.
                for (int form = kH265FormIsoHvc1; form <= kH265FormAnnexB; ++form) {
                    CMediaType mt;
                    // Each form starts from the same cut block, so one conversion cannot influence
                    // the next.
                    SetMediaType(&mt, *s.subtype, LayoutFormatType(layout), block);
                    const HRESULT hr = ConvertH265MediaType(&mt, static_cast<H265MediaForm>(form));
                    if (FAILED(hr)) {
                        EXPECT_TRUE(mt.subtype == *s.subtype);
                    } else if (!(mt.subtype == *s.subtype)) {
                        // A changed subtype means that the block was rebuilt, with the bitmap
                        // header at offset 48 and biSize covering that header and the codec data.
                        // With 100 codec bytes biSize is 140 and cbFormat 188. When the subtype
                        // stays the same the block may still be the cut input, whose biSize can
                        // name more than is present, so that case is not measured.
                        DWORD biSize;
                        std::memcpy(&biSize, mt.pbFormat + 48, 4);
                        EXPECT_EQ(mt.cbFormat, 48 + biSize);
                    }
                }
            }
        }
    }
}

// Restores the task allocator whatever a test does.
struct TaskFailureGuard {
    // A destructor also runs when a gtest ASSERT returns early, so a planned failure cannot leak
    // into the next test.
    ~TaskFailureGuard() { VtTaskMemFailNone(); }
};

// What one run leaves behind, filled in after failures too, so that the caller can check what a
// failed step left visible.
struct FailureRun {
    HRESULT hr;
    Bytes result;  // the record, or the type's block
    GUID subtype;
};
using Step = std::function<FailureRun()>;

// Gives three different failure hooks one interface. attempts() is a running total, so callers
// take differences; the index in a plan counts from the moment the plan is set.
struct Allocator {
    const char* name;
    std::function<long()> attempts;
    std::function<void(FailurePlan)> plan;
};

const Allocator kBufferAllocator = {"CBuffer", BufferAttempts, SetBufferFailurePlan};
// Translates a plan into the task allocator's two numbers: how many attempts succeed first, and
// how many fail after that, with -1 for all later ones. A plan of {2, false} lets two through and
// fails the third alone.
const Allocator kTaskAllocator = {"task allocator", VtTaskMemAttempts, [](FailurePlan p) {
                                      if (p.failAt < 0)
                                          VtTaskMemFailNone();
                                      else
                                          VtTaskMemFailAfter(p.failAt, p.onward ? -1 : 1);
                                  }};
const Allocator kArrayAllocator = {"record arrays", ArrayFailureHook::Attempts,
                                   ArrayFailureHook::SetPlan};

// prepare() makes a fresh step (its copies allocate before any failure is planned). The
// step runs once without failures; then once for every allocation attempt it made,
// failing that attempt alone and, in a second run, that one and every later one. Each
// run must fail without claiming the result, or succeed with exactly the clean result.
void ForEveryFailure(const Allocator& a, const std::function<Step()>& prepare,
                     const std::function<bool(const FailureRun&)>& claimsResult) {
    SCOPED_TRACE(a.name);
    // Must come before the total is read below, or the allocations of prepare() would be counted
    // as the step's own.
    Step step = prepare();
    a.plan(FailurePlan{});
    const long before = a.attempts();
    const FailureRun clean = step();
    ASSERT_EQ(S_OK, clean.hr);
    const long count = a.attempts() - before;
    // Without this check a step that allocates nothing through this hook would skip the loop and
    // appear to pass.
    EXPECT_GT(count, 0) << "no allocation to fail";
    long failures = 0;
    for (long i = 0; i < count; ++i) {
        // A single failure tests whether the step copes and carries on correctly; failing
        // everything from there on also starves any later attempt. With 3 attempts this makes 6
        // runs.
        for (bool onward : {false, true}) {
            SCOPED_TRACE("attempt " + std::to_string(i) + (onward ? " and after" : " alone"));
            // A fresh step is needed because the previous run may have converted its type already.
            step = prepare();
            a.plan(FailurePlan{i, onward});
            const FailureRun run = step();
            // Cleared at once, so that the next prepare() can copy its type without meeting the
            // planned failure.
            a.plan(FailurePlan{});
            if (FAILED(run.hr)) {
                ++failures;
                EXPECT_FALSE(claimsResult(run)) << "a failure reported with a result";
            } else {
                // Success after a failed allocation is allowed, but the result must then match the
                // clean run byte for byte, which rules out a silently shortened one.
                EXPECT_EQ(clean.result, run.result);
                EXPECT_TRUE(clean.subtype == run.subtype);
            }
        }
    }
    // At least one injected failure must reach the caller; otherwise an ignored allocation result
    // could go unnoticed.
    EXPECT_GT(failures, 0);
}

// Parameter sets whose parse allocates: a PPS with non-uniform tiles (two arrays), and
// a prefix SEI for a fourth array.
Bytes TiledSets() {
    return AnnexB({MakeVps({}), MakeSps({}), MakePps({0, true}), MakePrefixSei(9)});
}

TEST(H265AllocationFailures, BuildHvcCRecord) {
    ArrayFailureHook arrays;
    const Bytes clipSets = AnnexB(LeadingUnits(
        LoadClips().front().stream, {H265Nalu::VPS_NUT, H265Nalu::SPS_NUT, H265Nalu::PPS_NUT}));
    const Bytes tiled = TiledSets();
    for (int form = kH265FormIsoHvc1; form <= kH265FormHev1; ++form) {
        SCOPED_TRACE("form " + std::to_string(form));
        for (const Bytes* data : {&clipSets, &tiled}) {
            // There is nothing to copy here, because the step only reads its input and makes its
            // own output buffer. Capturing by reference works since the steps run within this loop
            // pass.
            auto prepare = [&]() -> Step {
                return [&]() {
                    CBuffer out;
                    // Set before the buffer is first used, so that all its growth passes through
                    // the hook that kBufferAllocator counts and fails.
                    out.m_pfnRealloc = CountingRealloc;
                    FailureRun run;
                    run.hr = BuildHvcCRecord(data->data(), (int)data->size(), &out,
                                             static_cast<H265MediaForm>(form));
                    run.result.assign(out.m_pData, out.m_pData + out.m_nSize);
                    // A record has no subtype. The same constant in all runs makes the subtype
                    // comparison in ForEveryFailure neutral.
                    run.subtype = GUID_NULL;
                    return run;
                };
            };
            // For a record build, any byte left in the output counts as claiming a result, so a
            // failed build must leave the buffer empty.
            auto claims = [](const FailureRun& run) { return !run.result.empty(); };
            ForEveryFailure(kBufferAllocator, prepare, claims);
            // Only the tiled sets are sure to use the record arrays, and ForEveryFailure rejects a
            // step that makes no allocation of the kind under test.
            if (data == &tiled)
                ForEveryFailure(kArrayAllocator, prepare, claims);
        }
    }
}

// One conversion to put under failure: make() fills an empty type, and target picks the function
// that converts it.
struct TypeSource {
    const char* name;
    std::function<void(CMediaType*)> make;
    H265MediaForm target;
    bool parsesSets;  // the record arrays allocate while the sets are parsed
};

TEST(H265AllocationFailures, MediaTypeConversions) {
    ArrayFailureHook arrays;
    const Clip clip = LoadClips().front();
    const Bytes ps = AnnexB(
        LeadingUnits(clip.stream, {H265Nalu::VPS_NUT, H265Nalu::SPS_NUT, H265Nalu::PPS_NUT}));
    const Bytes tiled = TiledSets();
    auto annexB = [](const Bytes& sets, Layout layout) {
        // Copies sets and layout, because the returned function outlives this call and is run
        // later from the table.
        return [sets, layout](CMediaType* mt) {
            SetMediaType(mt, MEDIASUBTYPE_h265, LayoutFormatType(layout),
                         MakeFormatBlock(layout, sets, kFourcc_h265, 24));
        };
    };
    const TypeSource sources[] = {
        {"Annex B VIDEOINFOHEADER to boxed hev1", annexB(ps, Layout::kVideoInfo), kH265FormIsoHev1,
         false},
        {"Annex B VIDEOINFOHEADER2 to bare hvc1", annexB(ps, Layout::kVideoInfo2), kH265FormHvc1,
         false},
        {"Annex B MPEG2VIDEOINFO to boxed hvc1", annexB(ps, Layout::kMpeg2Video), kH265FormIsoHvc1,
         false},
        {"tiled Annex B MPEG2VIDEOINFO to bare hev1", annexB(tiled, Layout::kMpeg2Video),
         kH265FormHev1, true},
        {"bare hvc1 to boxed hvc1",
         [&](CMediaType* mt) {
             SetMediaType(mt, MEDIASUBTYPE_hvc1, FORMAT_VideoInfo2,
                          MakeFormatBlock(Layout::kVideoInfo2, clip.ffmpegHvc1, kFourcc_hvc1, 24));
         },
         kH265FormIsoHvc1, false},
        {"boxed hev1 to bare hev1",
         [&](CMediaType* mt) {
             SetMediaType(
                 mt, ISOMEDIATYPE_hev1, FORMAT_MPEG2Video,
                 MakeFormatBlock(Layout::kMpeg2Video, HvcCBox(clip.ffmpegHev1), kFourcc_hev1));
         },
         kH265FormHev1, false},
        {"boxed hvc1 to Annex B",
         [&](CMediaType* mt) {
             SetMediaType(
                 mt, ISOMEDIATYPE_hvc1, FORMAT_VideoInfo2,
                 MakeFormatBlock(Layout::kVideoInfo2, HvcCBox(clip.ffmpegHvc1), kFourcc_hvc1, 24));
         },
         kH265FormAnnexB, false},
    };
    // Declared before the loop so that it covers all sources and is released only when the test
    // ends.
    TaskFailureGuard guard;
    for (const TypeSource& s : sources) {
        SCOPED_TRACE(s.name);
        CMediaType source;
        s.make(&source);
        const GUID sourceSubtype = source.subtype;
        auto prepare = [&]() -> Step {
            // Each step converts its own copy and leaves source intact. The shared pointer keeps
            // that copy alive after prepare() returns and lets std::function copy the step.
            auto mt = std::make_shared<CMediaType>(source);
            return [mt, &s]() {
                FailureRun run;
                if (s.target == kH265FormAnnexB) {
                    run.hr = ConvertH265MediaType(mt.get(), s.target);
                } else {
                    // Box targets go through BuildBoxMediaType because it accepts a caller's work
                    // buffer, which is how buffer growth becomes countable here.
                    CBuffer work;
                    work.m_pfnRealloc = CountingRealloc;
                    run.hr = BuildBoxMediaType(mt.get(), s.target, &work);
                }
                run.result.assign(mt->pbFormat, mt->pbFormat + mt->cbFormat);
                run.subtype = mt->subtype;
                return run;
            };
        };
        // A failed type still holds its old block, so its bytes prove nothing. The changed subtype
        // is what marks it as converted, and this works because no source in the table starts with
        // its target's subtype.
        auto claims = [&](const FailureRun& run) { return !(run.subtype == sourceSubtype); };
        ForEveryFailure(kTaskAllocator, prepare, claims);
        // The Annex B route is given no counted buffer, so the buffer hook would find no attempts
        // there and ForEveryFailure would report that.
        if (s.target != kH265FormAnnexB)
            ForEveryFailure(kBufferAllocator, prepare, claims);
        if (s.parsesSets)
            ForEveryFailure(kArrayAllocator, prepare, claims);
    }
}

}  // namespace
