#include <gtest/gtest.h>

#include "baseclasses/task_mem.h"
#include "dshowutil/media/copy_as_video_info.h"
#include "dshowutil/media/media_type_match.h"
#include "format_blocks.h"

namespace {

using dshowutil_test::Bytes;

// A square-pixel VIDEOINFOHEADER2 request (640 x 480 at 4:3) with 8 bytes behind its
// header, and the VIDEOINFOHEADER proposal that is the same picture: the five leading
// fields, the header, and the same 8 bytes right behind it.
VIDEOINFOHEADER2 Request() {
    return dshowutil_test::VideoInfo2(640, 480, 16, dshowutil_test::kYuy2, 4, 3);
}
const Bytes kTail = dshowutil_test::Pattern(8, 0x40);

VIDEOINFOHEADER ProposalFor(const VIDEOINFOHEADER2& r) {
    VIDEOINFOHEADER v = dshowutil_test::VideoInfo(640, 480, 16, dshowutil_test::kYuy2);
    v.rcSource = r.rcSource;
    v.rcTarget = r.rcTarget;
    v.dwBitRate = r.dwBitRate;
    v.dwBitErrorRate = r.dwBitErrorRate;
    v.AvgTimePerFrame = r.AvgTimePerFrame;
    return v;
}

CMediaType Partial(const GUID& major, const GUID& sub, const GUID& format, const Bytes& block) {
    return dshowutil_test::Type(format, block, sub, major);
}

struct Case {
    const char* name;
    CMediaType proposal;
    CMediaType partial;
    bool matches;
};

std::vector<Case> Cases() {
    std::vector<Case> cases;
    CMediaType proposal =
        dshowutil_test::Type(FORMAT_VideoInfo, dshowutil_test::Of(ProposalFor(Request()), kTail));
    cases.push_back({"all GUID_NULL accepts anything", proposal,
                     Partial(GUID_NULL, GUID_NULL, GUID_NULL, {}), true});
    cases.push_back(
        {"major type alone", proposal, Partial(MEDIATYPE_Video, GUID_NULL, GUID_NULL, {}), true});
    cases.push_back(
        {"other major type", proposal, Partial(MEDIATYPE_Audio, GUID_NULL, GUID_NULL, {}), false});
    cases.push_back(
        {"other subtype", proposal, Partial(GUID_NULL, MEDIASUBTYPE_UYVY, GUID_NULL, {}), false});
    cases.push_back({"same format type, same block", proposal,
                     Partial(GUID_NULL, GUID_NULL, FORMAT_VideoInfo,
                             dshowutil_test::Of(ProposalFor(Request()), kTail)),
                     true});
    cases.push_back({"same format type, other block", proposal,
                     Partial(GUID_NULL, GUID_NULL, FORMAT_VideoInfo,
                             dshowutil_test::Of(ProposalFor(Request()))),
                     false});
    cases.push_back({"square VIDEOINFOHEADER2 request, its VIDEOINFOHEADER form", proposal,
                     Partial(MEDIATYPE_Video, GUID_NULL, FORMAT_VideoInfo2,
                             dshowutil_test::Of(Request(), kTail)),
                     true});
    // The bytes behind the header come from the request: other tail bytes differ.
    cases.push_back({"square request whose tail differs", proposal,
                     Partial(MEDIATYPE_Video, GUID_NULL, FORMAT_VideoInfo2,
                             dshowutil_test::Of(Request(), dshowutil_test::Pattern(8, 0x41))),
                     false});
    cases.push_back({"VIDEOINFOHEADER2 proposal, VIDEOINFOHEADER request",
                     dshowutil_test::Type(FORMAT_VideoInfo2, dshowutil_test::Of(Request(), kTail)),
                     Partial(GUID_NULL, GUID_NULL, FORMAT_VideoInfo,
                             dshowutil_test::Of(ProposalFor(Request()), kTail)),
                     true});

    // 720 x 576 target at 16:9: 16 x 576 = 9216 and 9 x 720 = 6480, not square.
    VIDEOINFOHEADER2 wide = dshowutil_test::VideoInfo2(720, 576, 16, dshowutil_test::kYuy2, 16, 9);
    wide.rcTarget = RECT{0, 0, 720, 576};
    VIDEOINFOHEADER wideProposal = ProposalFor(wide);
    wideProposal.bmiHeader.biWidth = 720;
    wideProposal.bmiHeader.biHeight = 576;
    cases.push_back({"non-square request matches no VIDEOINFOHEADER",
                     dshowutil_test::Type(FORMAT_VideoInfo, dshowutil_test::Of(wideProposal)),
                     Partial(GUID_NULL, GUID_NULL, FORMAT_VideoInfo2, dshowutil_test::Of(wide)),
                     false});

    // A compressed picture (biBitCount 0) whose header carries 16 bytes of codec data
    // and whose block ends with it: behind the header there is no palette to copy.
    VIDEOINFOHEADER2 hevc = dshowutil_test::VideoInfo2(640, 480, 0, dshowutil_test::kHevc, 4, 3);
    hevc.bmiHeader.biSize = 56;
    VIDEOINFOHEADER hevcProposal = dshowutil_test::VideoInfo(640, 480, 0, dshowutil_test::kHevc);
    hevcProposal.bmiHeader.biSize = 56;
    cases.push_back(
        {"compressed request with codec data and no palette",
         dshowutil_test::Type(FORMAT_VideoInfo,
                              dshowutil_test::Of(hevcProposal, dshowutil_test::Pattern(16, 9))),
         Partial(GUID_NULL, GUID_NULL, FORMAT_VideoInfo2,
                 dshowutil_test::Of(hevc, dshowutil_test::Pattern(16, 9))),
         true});
    return cases;
}

TEST(MatchesPartialTest, PartialMatch) {
    for (const Case& c : Cases()) {
        EXPECT_EQ(c.matches, c.proposal.MatchesPartial(&c.partial) != FALSE) << c.name;
    }
}

// The temporary VIDEOINFOHEADER form of the request cannot be allocated: no match.
TEST(MatchesPartialTest, AllocationFailureIsNoMatch) {
    CMediaType proposal =
        dshowutil_test::Type(FORMAT_VideoInfo, dshowutil_test::Of(ProposalFor(Request()), kTail));
    CMediaType partial = Partial(MEDIATYPE_Video, GUID_NULL, FORMAT_VideoInfo2,
                                 dshowutil_test::Of(Request(), kTail));
    VtTaskMemFailAfter(0, -1);
    BOOL matches = proposal.MatchesPartial(&partial);
    VtTaskMemFailNone();
    EXPECT_FALSE(matches);
    EXPECT_TRUE(proposal.MatchesPartial(&partial));
}

// The VIDEOINFOHEADER form of VIDEOINFOHEADER2 and MPEG2VIDEOINFO blocks: every byte
// written, the header and palette right behind the 48-byte prefix.
TEST(CopyAsVideoInfoTest, BlocksInVideoInfoLayout) {
    VIDEOINFOHEADER2 pal = dshowutil_test::VideoInfo2(64, 64, 4, BI_RGB, 1, 1);
    pal.rcSource = RECT{1, 2, 3, 4};
    Bytes palette = dshowutil_test::Pattern(16 * 4, 0x10);  // 2^4 entries
    VIDEOINFOHEADER palVih = dshowutil_test::VideoInfo(64, 64, 4, BI_RGB);
    palVih.rcSource = pal.rcSource;

    VIDEOINFOHEADER2 sd = dshowutil_test::VideoInfo2(720, 576, 16, dshowutil_test::kYuy2, 4, 3);
    VIDEOINFOHEADER sdVih = dshowutil_test::VideoInfo(720, 576, 16, dshowutil_test::kYuy2);
    Bytes sequence = dshowutil_test::Pattern(24, 0x80);
    // MPEG2VIDEOINFO of 132 + 24 bytes -> 108 bytes: the prefix, the header, then the
    // source's bytes from 112 on as far as they fit (108 - 88 = 20: its five DWORDs).
    Bytes mpeg2 = dshowutil_test::Mpeg2(sd, 24, sequence);
    Bytes mpeg2Expected =
        dshowutil_test::Of(sdVih, Bytes(mpeg2.begin() + 112, mpeg2.begin() + 132));

    struct CopyCase {
        const char* name;
        GUID formattype;
        Bytes block;
        bool ok;
        Bytes expected;
    };
    const CopyCase kCases[] = {
        {"VIDEOINFOHEADER copied as it is", FORMAT_VideoInfo,
         dshowutil_test::Of(sdVih, dshowutil_test::Pattern(3, 1)), true,
         dshowutil_test::Of(sdVih, dshowutil_test::Pattern(3, 1))},
        {"VIDEOINFOHEADER2 with palette", FORMAT_VideoInfo2, dshowutil_test::Of(pal, palette), true,
         dshowutil_test::Of(palVih, palette)},
        {"VIDEOINFOHEADER2 palette one entry short",
         FORMAT_VideoInfo2,
         dshowutil_test::Of(pal, dshowutil_test::Pattern(15 * 4, 0x10)),
         false,
         {}},
        {"MPEG2VIDEOINFO", FORMAT_MPEG2Video, mpeg2, true, mpeg2Expected},
        {"MPEG2VIDEOINFO below 136 bytes",
         FORMAT_MPEG2Video,
         dshowutil_test::Mpeg2(sd, 0, {}),
         false,
         {}},
        {"VIDEOINFOHEADER2 below 112 bytes",
         FORMAT_VideoInfo2,
         dshowutil_test::Prefix(sd, 111),
         false,
         {}},
        {"other format type",
         FORMAT_MPEGVideo,
         dshowutil_test::Of(sdVih, dshowutil_test::Pattern(16, 1)),
         false,
         {}},
    };
    for (const CopyCase& c : kCases) {
        CMediaType src = dshowutil_test::Type(c.formattype, c.block);
        CMediaType dst;
        ASSERT_EQ(c.ok, CopyAsVideoInfo(&src, &dst) != FALSE) << c.name;
        if (!c.ok) {
            continue;
        }
        EXPECT_TRUE(dst.formattype == c.formattype) << c.name;
        EXPECT_EQ(c.expected, dshowutil_test::BlockOf(dst)) << c.name;
    }
}

TEST(CopyAsVideoInfoTest, CopyVideoInfo2ToVideoInfoBounds) {
    VIDEOINFOHEADER2 hevc = dshowutil_test::VideoInfo2(640, 480, 0, dshowutil_test::kHevc, 4, 3);
    hevc.bmiHeader.biSize = 40 + 16;  // 16 bytes of codec data in the header
    VIDEOINFOHEADER2 rgb8 = dshowutil_test::VideoInfo2(16, 16, 8, BI_RGB, 1, 1);
    struct BoundsCase {
        const char* name;
        VIDEOINFOHEADER2 header;
        DWORD biSize;
        Bytes tail;
        ULONG dstSize;
        bool ok;
    };
    const BoundsCase kCases[] = {
        {"codec data ends the block", hevc, 56, dshowutil_test::Pattern(16, 1), 88 + 16, true},
        {"destination one byte short", hevc, 56, dshowutil_test::Pattern(16, 1), 88 + 15, false},
        {"header one byte past the source", hevc, 57, dshowutil_test::Pattern(16, 1), 200, false},
        {"biSize under 40", hevc, 39, dshowutil_test::Pattern(16, 1), 200, false},
        {"full palette", rgb8, 40, dshowutil_test::Pattern(1024, 1), 88 + 1024, true},
        {"palette one byte short in the source", rgb8, 40, dshowutil_test::Pattern(1023, 1), 2000,
         false},
        {"palette one byte short in the destination", rgb8, 40, dshowutil_test::Pattern(1024, 1),
         88 + 1023, false},
    };
    for (const BoundsCase& c : kCases) {
        VIDEOINFOHEADER2 h = c.header;
        h.bmiHeader.biSize = c.biSize;
        Bytes src = dshowutil_test::Of(h, c.tail);
        Bytes dst(c.dstSize, 0xEE);
        EXPECT_EQ(c.ok, CopyVideoInfo2ToVideoInfo(
                            reinterpret_cast<VIDEOINFOHEADER*>(dst.data()), c.dstSize,
                            reinterpret_cast<const VIDEOINFOHEADER2*>(src.data()),
                            (ULONG)src.size(), TRUE) != FALSE)
            << c.name;
        if (!c.ok) {
            EXPECT_EQ(Bytes(c.dstSize, 0xEE), dst) << c.name << ": nothing written";
        }
    }
}

}  // namespace
