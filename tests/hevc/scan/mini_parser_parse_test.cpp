// CMiniParserH265::Parse on streams fed in pieces, and what it keeps between the pieces.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "hevc/config_test_support.h"
#include "hevc/nal/nal_unit_type.h"
#include "hevc/scan/mini_parser_h265.h"
#include "hevc/syntax/syntax_builders.h"

namespace {

using namespace hevc_test;

Bytes ReadClip(const std::string& name) {
    bool ok = false;
    Bytes stream = ReadClipFile(name, ".h265", &ok);
    EXPECT_TRUE(ok) << name;
    return stream;
}

// Offsets of the first byte of each 00 00 01 in the stream.
std::vector<size_t> StartCodeOffsets(const Bytes& s) {
    std::vector<size_t> offsets;
    for (size_t i = 0; i + 2 < s.size(); ++i) {
        if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1) {
            offsets.push_back(i);
            i += 2;
        }
    }
    return offsets;
}

// What the header bytes must hold for a clip that opens with VPS, SPS and PPS: from the
// VPS's 00 00 01 up to the next unit's start code, without the zero byte of a four-byte
// start code.
Bytes ExpectedHeader(const Bytes& stream) {
    const std::vector<size_t> sc = StartCodeOffsets(stream);
    EXPECT_GE(sc.size(), 4u);
    const size_t end = stream[sc[3] - 1] == 0 ? sc[3] - 1 : sc[3];
    return Bytes(stream.begin() + sc[0], stream.begin() + end);
}

struct Feed {
    std::vector<int> results;
    bool heldRunsStartWithTheVps = true;
};

// Feeds the stream in pieces of the given sizes (cycled) and records every result.
Feed FeedInPieces(CMiniParserH265* scanner, const ExactCopy& stream,
                  const std::vector<int>& sizes) {
    Feed feed;
    int offset = 0;
    for (size_t k = 0; offset < stream.size(); ++k) {
        const int n = std::min(sizes[k % sizes.size()], stream.size() - offset);
        const ExactCopy piece(stream.begin() + offset, static_cast<size_t>(n));
        feed.results.push_back(scanner->Parse(piece.begin(), piece.size()));
        offset += n;
        if (feed.results.back() == kScanMoreData) {
            const CBuffer& held = scanner->m_Header;
            if (held.m_nSize < 5 || held.m_pData[0] != 0 || held.m_pData[1] != 0 ||
                held.m_pData[2] != 1 || held.m_pData[3] != 0x40)
                feed.heldRunsStartWithTheVps = false;
            EXPECT_EQ(kMiniParserCollecting, scanner->m_nState);
        }
    }
    return feed;
}

// 1 while nothing is found, 7 while a run is held, one 0, then 1 to the end.
void ExpectFoundOnce(const std::vector<int>& results) {
    size_t k = 0;
    while (k < results.size() && (results[k] == kScanNotFound || results[k] == kScanMoreData))
        ++k;
    ASSERT_LT(k, results.size()) << "never found";
    EXPECT_EQ(kScanFound, results[k]);
    for (++k; k < results.size(); ++k)
        EXPECT_EQ(kScanNotFound, results[k]) << "call " << k;
}

struct PieceCase {
    const char* name;
    std::vector<int> sizes;
};

const PieceCase kPieceCases[] = {
    {"one byte at a time", {1}},  {"two bytes", {2}},
    {"three bytes", {3}},         {"four bytes", {4}},
    {"five bytes", {5}},          {"seven bytes", {7}},
    {"thirteen bytes", {13}},     {"pieces of 1, 6 and 2 bytes", {1, 6, 2}},
    {"one hundred bytes", {100}}, {"the whole stream at once", {1 << 30}},
};

TEST(MiniParserParse, PiecesOfEverySizeFindTheClipsParameterSets) {
    for (const char* clip : {"main_idr", "vui_hrd", "rext444", "odd_size"}) {
        SCOPED_TRACE(clip);
        const Bytes stream = ReadClip(clip);
        const ExactCopy whole(stream);
        const Bytes expectedHeader = ExpectedHeader(stream);
        const ExactCopy sets(LeadingParameterSetsAnnexB(stream));
        CMiniParserH265 reference;
        StreamInfo expectedInfo;
        ASSERT_EQ(0, reference.ParseParameterSets(&expectedInfo, sets.begin(), sets.size()));
        for (const PieceCase& c : kPieceCases) {
            SCOPED_TRACE(c.name);
            std::unique_ptr<CMiniParserH265> scanner(new CMiniParserH265());
            const Feed feed = FeedInPieces(scanner.get(), whole, c.sizes);
            ExpectFoundOnce(feed.results);
            EXPECT_TRUE(feed.heldRunsStartWithTheVps);
            EXPECT_EQ(kMiniParserFound, scanner->m_nState);
            EXPECT_EQ(expectedHeader, Bytes(scanner->m_Header.m_pData,
                                            scanner->m_Header.m_pData + scanner->m_Header.m_nSize));
            EXPECT_EQ(expectedInfo.width, scanner->m_Info.width);
            EXPECT_EQ(expectedInfo.height, scanner->m_Info.height);
            EXPECT_EQ(expectedInfo.frameRate, scanner->m_Info.frameRate);
            EXPECT_EQ(expectedInfo.profile, scanner->m_Info.profile);
        }
    }
}

TEST(MiniParserParse, OneBytePiecesHoldTheRunUntilItIsWhole) {
    // A run that straddles one-byte pieces: 7 while it is held, then 0, then 1.
    const Bytes stream = ReadClip("main_idr");
    CMiniParserH265 scanner;
    const Feed feed = FeedInPieces(&scanner, ExactCopy(stream), {1});
    int held = 0;
    for (int r : feed.results)
        held += r == kScanMoreData;
    EXPECT_GT(held, 0);
    ExpectFoundOnce(feed.results);
}

// Cuts the clip in two at every offset around its first four start codes: the VPS's
// start code split from its header bytes must still be found, and a PPS cut by the
// first piece must not be taken as whole.
TEST(MiniParserParse, TwoPiecesCutAnywhereInTheRun) {
    const Bytes stream = ReadClip("main_idr");
    const Bytes expectedHeader = ExpectedHeader(stream);
    const size_t sliceStart = StartCodeOffsets(stream)[3];
    for (size_t cut = 1; cut < sliceStart + 8; ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        CMiniParserH265 scanner;
        const ExactCopy first(stream.data(), cut);
        const ExactCopy second(stream.data() + cut, stream.size() - cut);
        const int r1 = scanner.Parse(first.begin(), first.size());
        const int r2 = scanner.Parse(second.begin(), second.size());
        if (r1 == kScanFound) {
            EXPECT_EQ(kScanNotFound, r2);
        } else {
            EXPECT_EQ(kScanFound, r2);
        }
        // Found in the first piece only when that piece holds the slice's start code and
        // its two header bytes.
        EXPECT_EQ(cut >= sliceStart + 5, r1 == kScanFound) << r1;
        EXPECT_EQ(expectedHeader, Bytes(scanner.m_Header.m_pData,
                                        scanner.m_Header.m_pData + scanner.m_Header.m_nSize));
    }
}

TEST(MiniParserParse, FoundIsFinal) {
    const Bytes stream = ReadClip("main_idr");
    CMiniParserH265 scanner;
    const ExactCopy whole(stream);
    ASSERT_EQ(kScanFound, scanner.Parse(whole.begin(), whole.size()));
    const Bytes header(scanner.m_Header.m_pData,
                       scanner.m_Header.m_pData + scanner.m_Header.m_nSize);
    EXPECT_EQ(kScanNotFound, scanner.Parse(whole.begin(), whole.size()));
    EXPECT_EQ(kScanNotFound, scanner.Parse(nullptr, 0));
    EXPECT_EQ(header,
              Bytes(scanner.m_Header.m_pData, scanner.m_Header.m_pData + scanner.m_Header.m_nSize));
}

TEST(MiniParserParse, SetHeaderBytesAreTriedFirst) {
    const Bytes stream = ReadClip("main_idr");
    CBuffer sets;
    const Bytes annexB = LeadingParameterSetsAnnexB(stream);
    ASSERT_EQ(S_OK, sets.Assign(annexB.data(), static_cast<int>(annexB.size())));
    CMiniParserH265 scanner;
    ASSERT_EQ(S_OK, scanner.SetHeader(&sets));
    EXPECT_EQ(E_POINTER, scanner.SetHeader(nullptr));
    const ExactCopy slice(Bytes(stream.begin() + StartCodeOffsets(stream)[3], stream.end()));
    EXPECT_EQ(kScanFound, scanner.Parse(slice.begin(), slice.size()));
    EXPECT_EQ(176, scanner.m_Info.width);
}

TEST(MiniParserParse, ShortPieceKeepsItsLastFourBytes) {
    // Five bytes, no start code: the last four move to the front of the same block.
    CMiniParserH265 scanner;
    const ExactCopy piece(Bytes{0x11, 0x00, 0x00, 0x01, 0x40});
    EXPECT_EQ(kScanNotFound, scanner.Parse(piece.begin(), piece.size()));
    EXPECT_EQ((Bytes{0x00, 0x00, 0x01, 0x40}),
              Bytes(scanner.m_pData, scanner.m_pData + scanner.m_nSize));
    // The VPS's second header byte arrives: the start code is seen.
    const ExactCopy rest(Bytes{0x01, 0x0C});
    EXPECT_EQ(kScanMoreData, scanner.Parse(rest.begin(), rest.size()));
}

// A stream with a VPS but never an SPS or PPS, and one whose pieces all end just behind
// a start code: neither the held run nor the accumulation buffer passes 1 MiB.
TEST(MiniParserParse, HeldBytesStayBounded) {
    Bytes vps;
    AppendUnit(&vps, H265Nalu::VPS_NUT, hevc_test::MakeVps({}));
    Bytes slice;
    AppendUnit(&slice, 1, Bytes(4000, 0x5A));
    {
        CMiniParserH265 scanner;
        const ExactCopy first(vps);
        EXPECT_EQ(kScanMoreData, scanner.Parse(first.begin(), first.size()));
        const ExactCopy piece(slice);
        int results[2] = {0, 0};
        for (int i = 0; i < 1000; i++) {  // about 4 MB
            const int r = scanner.Parse(piece.begin(), piece.size());
            ASSERT_TRUE(r == kScanMoreData || r == kScanNotFound) << r;
            results[r == kScanMoreData ? 0 : 1]++;
            ASSERT_LE(scanner.m_Header.m_nSize, kMaxHeldScanBytes);
            ASSERT_LE(scanner.CBuffer::m_nSize, kMaxHeldScanBytes);
        }
        // Once the VPS has dropped out of the held bytes nothing is held any more.
        EXPECT_GT(results[0], 0);
        EXPECT_GT(results[1], 0);
        EXPECT_EQ(kMiniParserScanning, scanner.m_nState);
    }
    {
        // 3000 bytes, then a slice's start code and header at the very end.
        Bytes piece = {0x00, 0x00, 0x01, 0x02, 0x01};
        piece.insert(piece.begin(), 3000, 0x5A);
        const ExactCopy p(piece);
        CMiniParserH265 scanner;
        for (int i = 0; i < 1000; i++) {
            ASSERT_EQ(kScanNotFound, scanner.Parse(p.begin(), p.size()));
            ASSERT_LE(scanner.CBuffer::m_nSize, kMaxHeldScanBytes);
        }
    }
}

TEST(MiniParserParse, BufferFailuresAreReturned) {
    const Bytes stream = ReadClip("main_idr");
    const ExactCopy whole(stream);
    {
        CMiniParserH265 scanner;
        FailingRealloc fail(static_cast<CBuffer*>(&scanner), 0);
        EXPECT_EQ(E_OUTOFMEMORY, scanner.Parse(whole.begin(), whole.size()));
    }
    {
        CMiniParserH265 scanner;
        FailingRealloc fail(&scanner.m_Header, 0);
        EXPECT_EQ(E_OUTOFMEMORY, scanner.Parse(whole.begin(), whole.size()));
    }
    {
        // A held run that cannot grow with the next piece.
        CMiniParserH265 scanner;
        const ExactCopy head(stream.data(), 12);
        ASSERT_EQ(kScanMoreData, scanner.Parse(head.begin(), head.size()));
        FailingRealloc fail(&scanner.m_Header, 0);
        const ExactCopy rest(stream.data() + 12, stream.size() - 12);
        EXPECT_EQ(E_OUTOFMEMORY, scanner.Parse(rest.begin(), rest.size()));
    }
    {
        CMiniParserH265 scanner;
        EXPECT_EQ(E_INVALIDARG, scanner.Parse(whole.begin(), -1));
        EXPECT_EQ(E_POINTER, scanner.Parse(nullptr, 5));
    }
}

}  // namespace
