// CH265NaluToBoxTranscoder on small hand-made streams: where each unit goes, picture
// types, times, Reset, the picture-size cap and the faults found in its first design.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/annexb_units.h"
#include "common/length_prefixed_units.h"
#include "hevc/transcode/cbuffer.h"
#include "hevc/transcode/h265_nalu_to_box.h"
#include "hevc/transcode/transcode_test_support.h"

namespace {

using namespace hevc_test;
using vt_test::AnnexB;

const Bytes kSc4 = {0, 0, 0, 1};
const Bytes kSc3 = {0, 0, 1};

// NAL units (header and payload). Headers are nal_unit_type << 1, then
// nuh_temporal_id_plus1 = 1 (H.265 7.3.1.2). None ends in a zero byte (H.265 7.4.2).
const Bytes kVps = {0x40, 0x01, 0x0C, 0x01, 0xFF, 0xFF};
const Bytes kSps = {0x42, 0x01, 0x01, 0x21, 0xA0};
// pps_pic_parameter_set_id ue 0 '1', pps_seq_parameter_set_id ue 0 '1',
// dependent_slice_segments_enabled_flag 0, output_flag_present_flag 0,
// num_extra_slice_header_bits 000: 1100 0000.
const Bytes kPps = {0x44, 0x01, 0xC0, 0xF7};
// The same with num_extra_slice_header_bits 2 (010): 1100 0100. At least three payload
// bytes: a shorter unit is not parsed.
const Bytes kPpsExtraBits2 = {0x44, 0x01, 0xC4, 0xF7, 0xC0};
// Slice segments: the first payload byte starts slice_segment_header (H.265 7.3.6.1).
// IDR_W_RADL (19), first slice: first_slice_segment_in_pic_flag 1,
// no_output_of_prior_pics_flag 0, slice_pic_parameter_set_id '1', slice_type ue 2 '011':
// 1010 1100.
const Bytes kIdrI = {0x26, 0x01, 0xAC, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
// CRA (21), first slice, I: as for the IDR.
const Bytes kCraI = {0x2A, 0x01, 0xAC, 0x12, 0x23, 0x34, 0x45, 0x56};
// TRAIL_R (1), first slice: 1, '1', slice_type ue: P 1 '010' -> 1101 0000; I 2 '011' ->
// 1101 1000; B 0 '1' -> 1110 0000.
const Bytes kTrailP = {0x02, 0x01, 0xD0, 0x21, 0x32, 0x43, 0x54, 0x65};
const Bytes kTrailI = {0x02, 0x01, 0xD8, 0x22, 0x33, 0x44, 0x55, 0x66};
const Bytes kTrailB = {0x02, 0x01, 0xE0, 0x23, 0x34, 0x45, 0x56, 0x67};
// TRAIL_R, first slice, with two slice_reserved_flag bits 00 before slice_type P '010':
// 1 1 00 010 0 -> 1100 0100. Read without the two extra bits, slice_type would be the
// ue '0001000' = 7: picture type 6.
const Bytes kTrailPAfterExtraBits = {0x02, 0x01, 0xC4, 0x21, 0x32, 0x43, 0x54, 0x65};
// TRAIL_R, not the first slice: first_slice_segment_in_pic_flag 0.
const Bytes kTrailNext = {0x02, 0x01, 0x7F, 0x31, 0x42, 0x53, 0x64, 0x75, 0x86};
// Slice segments shorter than the five prefix bytes: the next start code falls inside
// or right after the prefix. Not the first slice (0x7F), or the first slice of a P
// picture (0xD0 as above).
const Bytes kTinyNext = {0x02, 0x01, 0x7F};
const Bytes kShortNext = {0x02, 0x01, 0x7F, 0x12, 0x80};
const Bytes kTinyP = {0x02, 0x01, 0xD0};
const Bytes kAud = {0x46, 0x01, 0x50};
const Bytes kEos = {0x48, 0x01};
const Bytes kEob = {0x4A, 0x01};
const Bytes kFiller = {0x4C, 0x01, 0xFF, 0xFF, 0x80};
const Bytes kPrefixSei = {0x4E, 0x01, 0x05, 0x02, 0xAB, 0xCD, 0x80};
const Bytes kSuffixSei = {0x50, 0x01, 0x84, 0x02, 0x12, 0x34, 0x80};  // a picture hash
const Bytes kReservedVcl24 = {0x30, 0x01, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE};
const Bytes kReserved41 = {0x52, 0x01, 0xAA, 0xBB};
const Bytes kReserved47 = {0x5E, 0x01, 0xAA, 0xBB};
// Unspecified types: 48 and 55 may begin an access unit, 56 to 63 follow its slices
// (Dolby Vision carries its RPU in 62 and its enhancement layer in 63).
const Bytes kUnspecified48 = {0x60, 0x01, 0xAA, 0xBB};
const Bytes kUnspecified55 = {0x6E, 0x01, 0x00, 0x00, 0x03, 0x01, 0x80};
const Bytes kUnspecified56 = {0x70, 0x01, 0x11};
const Bytes kUnspecified62 = {0x7C, 0x01, 0x19, 0x08, 0x09, 0x80};
const Bytes kUnspecified63 = {0x7E, 0x01, 0x40, 0x01, 0x0C, 0x01, 0xFF};
const Bytes kForbiddenBit = {0xC0, 0x01, 0xAA, 0xBB};

// Each unit behind its 4-byte big-endian length.
Bytes LengthPrefixed(std::initializer_list<Bytes> units) {
    return vt_test::LengthPrefixed(units, 4);
}

std::vector<Packet> Transcoded(const Bytes& stream, const std::vector<size_t>& pieces,
                               REFERENCE_TIME duration = 400000) {
    RecordingSink sink;
    Owned<CH265NaluToBoxTranscoder> t;
    t->Init(&sink, duration);
    FeedPieces(t.get(), stream, pieces);
    return sink.packets;
}

Packet Picture(const Bytes& data, DWORD type, int index, REFERENCE_TIME duration = 400000) {
    Packet p;
    p.data = data;
    p.start = index * duration;
    p.stop = (index + 1) * duration;
    p.flags = SAMPLE_FLAG_TIMEVALID;
    p.length2 = p.length3 = LONG(data.size());
    p.pictureType = type;
    return p;
}

// What end of stream delivers after the last picture: no properties.
Packet Leftover(const Bytes& data) {
    Packet p;
    p.data = data;
    p.length2 = p.length3 = LONG(data.size());
    p.pictureType = kPictureTypeNone;
    return p;
}

struct Case {
    const char* name;
    Bytes stream;
    std::vector<Packet> want;  // input without times, frame duration 400000
};

// Every case also holds for the stream fed one byte at a time.
void CheckCases(const Case* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const Case& k = cases[i];
        SCOPED_TRACE(k.name);
        EXPECT_EQ(Transcoded(k.stream, {k.stream.size()}), k.want);
        EXPECT_EQ(Transcoded(k.stream, FixedPieces(k.stream.size(), 1)), k.want);
    }
}

TEST(NaluToBox, UnitsGoToTheirPictures) {
    const Case kCases[] = {
        {"parameter sets and an IDR, delivered when the next picture's prefix is read",
         AnnexB({kVps, kSps, kPps, kIdrI, kTrailP}),
         {Picture(LengthPrefixed({kVps, kSps, kPps, kIdrI}), 1, 0),
          Picture(LengthPrefixed({kTrailP}), 2, 1)}},
        {"an access unit delimiter and a prefix SEI belong to the picture after them",
         AnnexB({kIdrI, kAud, kPrefixSei, kTrailP}),
         {Picture(LengthPrefixed({kIdrI}), 1, 0),
          Picture(LengthPrefixed({kAud, kPrefixSei, kTrailP}), 2, 1)}},
        {"non-VCL units between two slices of a picture stay between them",
         AnnexB({kTrailP, kPrefixSei, kTrailNext, kTrailB}),
         {Picture(LengthPrefixed({kTrailP, kPrefixSei, kTrailNext}), 2, 0),
          Picture(LengthPrefixed({kTrailB}), 3, 1)}},
        // H.265 7.4.2.4.4: a suffix SEI follows the last VCL unit of its access unit.
        {"a suffix SEI after a picture's slices belongs to that picture",
         AnnexB({kIdrI, kTrailNext, kSuffixSei, kTrailP, kSuffixSei}),
         {Picture(LengthPrefixed({kIdrI, kTrailNext, kSuffixSei}), 1, 0),
          Picture(LengthPrefixed({kTrailP, kSuffixSei}), 2, 1)}},
        {"an end of sequence after a picture's slices belongs to that picture",
         AnnexB({kTrailP, kEos, kIdrI}),
         {Picture(LengthPrefixed({kTrailP, kEos}), 2, 0), Picture(LengthPrefixed({kIdrI}), 1, 1)}},
        {"an end of bitstream at the end goes out with the last picture",
         AnnexB({kIdrI, kSuffixSei, kEob}),
         {Picture(LengthPrefixed({kIdrI, kSuffixSei, kEob}), 1, 0)}},
        {"filler data between suffix units does not end the picture",
         AnnexB({kIdrI, kFiller, kSuffixSei, kTrailP}),
         {Picture(LengthPrefixed({kIdrI, kSuffixSei}), 1, 0),
          Picture(LengthPrefixed({kTrailP}), 2, 1)}},
        {"a suffix SEI after a delimiter waits with it for the next picture",
         AnnexB({kIdrI, kAud, kSuffixSei, kTrailP}),
         {Picture(LengthPrefixed({kIdrI}), 1, 0),
          Picture(LengthPrefixed({kAud, kSuffixSei, kTrailP}), 2, 1)}},
        {"units of types 56 to 63 after a picture's slices belong to that picture",
         AnnexB({kIdrI, kTrailNext, kUnspecified63, kUnspecified62, kTrailP, kUnspecified56}),
         {Picture(LengthPrefixed({kIdrI, kTrailNext, kUnspecified63, kUnspecified62}), 1, 0),
          Picture(LengthPrefixed({kTrailP, kUnspecified56}), 2, 1)}},
        {"units of types 48 to 55 belong to the picture after them",
         AnnexB({kIdrI, kUnspecified62, kUnspecified48, kUnspecified55, kTrailP}),
         {Picture(LengthPrefixed({kIdrI, kUnspecified62}), 1, 0),
          Picture(LengthPrefixed({kUnspecified48, kUnspecified55, kTrailP}), 2, 1)}},
        {"units that no picture followed go out at end of stream without properties",
         AnnexB({kIdrI, kSuffixSei, kAud, kVps, kSuffixSei}),
         {Picture(LengthPrefixed({kIdrI, kSuffixSei}), 1, 0),
          Leftover(LengthPrefixed({kAud, kVps, kSuffixSei}))}},
        // Read as five bytes whatever they are, the prefix would take the start code
        // after such a slice, and the unit behind it would be glued to the slice.
        {"a slice segment with one payload byte ends at the start code in its prefix",
         AnnexB({kIdrI, kTinyNext, kAud, kTrailP}),
         {Picture(LengthPrefixed({kIdrI, kTinyNext}), 1, 0),
          Picture(LengthPrefixed({kAud, kTrailP}), 2, 1)}},
        {"the same behind three-byte start codes",
         Cat({kSc3, kIdrI, kSc3, kTinyNext, kSc3, kAud, kSc3, kTrailP}),
         {Picture(LengthPrefixed({kIdrI, kTinyNext}), 1, 0),
          Picture(LengthPrefixed({kAud, kTrailP}), 2, 1)}},
        {"a slice segment with three payload bytes",
         AnnexB({kIdrI, kShortNext, kAud, kTrailP}),
         {Picture(LengthPrefixed({kIdrI, kShortNext}), 1, 0),
          Picture(LengthPrefixed({kAud, kTrailP}), 2, 1)}},
        {"a short first slice begins its picture",
         AnnexB({kIdrI, kTinyP, kTrailB}),
         {Picture(LengthPrefixed({kIdrI}), 1, 0), Picture(LengthPrefixed({kTinyP}), 2, 1),
          Picture(LengthPrefixed({kTrailB}), 3, 2)}},
        {"a short slice segment at the end of the stream",
         Cat({AnnexB({kIdrI, kTinyNext}), {0, 0}}),
         {Picture(LengthPrefixed({kIdrI, kTinyNext}), 1, 0)}},
        {"a short first slice at the end of the stream",
         AnnexB({kIdrI, kTinyP}),
         {Picture(LengthPrefixed({kIdrI}), 1, 0), Picture(LengthPrefixed({kTinyP}), 2, 1)}},
        {"end of stream with nothing assembled delivers nothing", {}, {}},
        {"only units that no picture followed",
         AnnexB({kVps, kSps, kEob}),
         {Leftover(LengthPrefixed({kVps, kSps, kEob}))}},
        {"slices before any first slice go out with picture type 0",
         AnnexB({kTrailNext, kTrailNext, kIdrI}),
         {Leftover(LengthPrefixed({kTrailNext, kTrailNext})),
          Picture(LengthPrefixed({kIdrI}), 1, 0)}},
    };
    CheckCases(kCases, sizeof kCases / sizeof kCases[0]);
}

TEST(NaluToBox, DroppedUnitsAndBytes) {
    const Case kCases[] = {
        {"filler data, reserved types and the forbidden bit are dropped",
         AnnexB({kIdrI, kFiller, kReservedVcl24, kReserved41, kReserved47, kForbiddenBit, kTrailP}),
         {Picture(LengthPrefixed({kIdrI}), 1, 0), Picture(LengthPrefixed({kTrailP}), 2, 1)}},
        {"bytes before the first start code are dropped",
         Cat({{0x12, 0x34, 0x56}, AnnexB({kIdrI})}),
         {Picture(LengthPrefixed({kIdrI}), 1, 0)}},
        // A register that starts at zero would take the leading 00 01 (or a leading 01)
        // for a start code and keep the VPS behind it.
        {"a leading 00 01 is no start code",
         Cat({{0x00, 0x01}, kVps, AnnexB({kIdrI})}),
         {Picture(LengthPrefixed({kIdrI}), 1, 0)}},
        {"a leading 01 is no start code",
         Cat({{0x01}, kVps, AnnexB({kIdrI})}),
         {Picture(LengthPrefixed({kIdrI}), 1, 0)}},
        // H.265 B.2: zero_byte and trailing_zero_8bits belong to the byte stream.
        {"three-byte start codes, zero bytes before start codes and at the end",
         Cat({kSc3, kVps, {0, 0, 0}, kSc3, kSps, kSc4, kIdrI, {0, 0, 0, 0}, kSc3, kTrailP, {0, 0}}),
         {Picture(LengthPrefixed({kVps, kSps, kIdrI}), 1, 0),
          Picture(LengthPrefixed({kTrailP}), 2, 1)}},
    };
    CheckCases(kCases, sizeof kCases / sizeof kCases[0]);
}

// Only an IRAP picture (first slice nal_unit_type 16 to 23) is a sync point: decoding can
// start there (H.265 3.73). An I picture of another type is no random access point:
// pictures after it may reference pictures before it.
TEST(NaluToBox, PictureTypes) {
    struct TypeCase {
        const char* name;
        Bytes slice;
        DWORD type;
    };
    const TypeCase kCases[] = {
        {"IDR with I slices: a sync point", kIdrI, kPictureTypeI},
        {"CRA with I slices: a sync point", kCraI, kPictureTypeI},
        {"TRAIL_R with I slices: not a sync point", kTrailI, kPictureTypeOther},
        {"P slice", kTrailP, kPictureTypeP},
        {"B slice", kTrailB, kPictureTypeB},
    };
    for (const TypeCase& k : kCases) {
        SCOPED_TRACE(k.name);
        const Bytes stream = AnnexB({kVps, kSps, kPps, k.slice});
        const std::vector<Packet> got = Transcoded(stream, {stream.size()});
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].pictureType, k.type);
    }
}

TEST(NaluToBox, TimesFromTheClock) {
    const Bytes stream = AnnexB({kIdrI, kTrailP, kTrailB, kTrailB});
    struct TimeCase {
        const char* name;
        REFERENCE_TIME duration;
        REFERENCE_TIME spacing;
    };
    const TimeCase kCases[] = {
        {"duration from the format", 400000, 400000},
        {"no duration: 333333", 0, 333333},
        {"a duration of 10 counts as none", 10, 333333},
        {"a negative duration counts as none", -5, 333333},
        {"a duration of 11 is used", 11, 11},
    };
    for (const TimeCase& k : kCases) {
        SCOPED_TRACE(k.name);
        const std::vector<Packet> out = Transcoded(stream, {stream.size()}, k.duration);
        ASSERT_EQ(out.size(), 4u);
        for (size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].start, REFERENCE_TIME(i) * k.spacing);
            EXPECT_EQ(out[i].stop, REFERENCE_TIME(i + 1) * k.spacing);
            EXPECT_EQ(out[i].flags, SAMPLE_FLAG_TIMEVALID);
        }
    }
}

TEST(NaluToBox, InputTimesAndTwoPicturesInOneSample) {
    RecordingSink sink;
    Owned<CH265NaluToBoxTranscoder> t;
    t->Init(&sink, 400000);
    const Bytes first = AnnexB({kVps, kSps, kPps, kIdrI, kTrailB});
    cMediaSampleContainer props;
    props.m_dwFlags = SAMPLE_FLAG_SYNCPOINT | SAMPLE_FLAG_TIMEVALID;
    props.m_dwPictureType = kPictureTypeI;
    props.m_tStart = 1000;
    props.m_tStop = 401000;
    EXPECT_EQ(t->Transcode(first.data(), first.data() + first.size(), &props), kTranscodeNothing);
    // The record was taken by the first picture, then zeroed for the second.
    EXPECT_EQ(props.m_dwFlags, 0u);
    EXPECT_EQ(props.m_tStart, 0);
    // A sample without times: the clock goes on from the second picture.
    const Bytes second = AnnexB({kTrailP});
    cMediaSampleContainer none;
    t->Transcode(second.data(), second.data() + second.size(), &none);
    t->EndOfStream();
    ASSERT_EQ(sink.packets.size(), 3u);
    // Input times and flags kept; the second picture: start + duration, no sync flag.
    EXPECT_EQ(sink.packets[0].start, 1000);
    EXPECT_EQ(sink.packets[0].stop, 401000);
    EXPECT_EQ(sink.packets[0].flags, SAMPLE_FLAG_SYNCPOINT | SAMPLE_FLAG_TIMEVALID);
    EXPECT_EQ(sink.packets[0].pictureType, kPictureTypeI);
    EXPECT_EQ(sink.packets[1].start, 401000);
    EXPECT_EQ(sink.packets[1].stop, 801000);
    EXPECT_EQ(sink.packets[1].flags, SAMPLE_FLAG_TIMEVALID);
    EXPECT_EQ(sink.packets[1].pictureType, kPictureTypeB);
    EXPECT_EQ(sink.packets[2].start, 801000);
    EXPECT_EQ(sink.packets[2].stop, 1201000);
}

// Times come from the input and the format block: sums saturate instead of overflowing.
TEST(NaluToBox, TimesNearTheEndOfTheRangeSaturate) {
    RecordingSink sink;
    Owned<CH265NaluToBoxTranscoder> t;
    t->Init(&sink, INT64_MAX);
    const Bytes stream = AnnexB({kIdrI, kTrailP, kTrailP});
    cMediaSampleContainer props;
    props.m_dwFlags = SAMPLE_FLAG_TIMEVALID;
    props.m_tStart = INT64_MAX - 5;
    props.m_tStop = INT64_MAX;
    t->Transcode(stream.data(), stream.data() + stream.size(), &props);
    t->EndOfStream();
    ASSERT_EQ(sink.packets.size(), 3u);
    EXPECT_EQ(sink.packets[1].start, INT64_MAX);
    EXPECT_EQ(sink.packets[1].stop, INT64_MAX);
    EXPECT_EQ(sink.packets[2].start, INT64_MAX);
}

// A start code cut after its first zeros: the range before it is then reversed
// (its end lies before the sample's first byte) and must append nothing.
TEST(NaluToBox, StartCodeAcrossTwoSamples) {
    const Bytes stream = AnnexB({kVps, kSps, kPps, kIdrI, kTrailP, kTrailB});
    const std::vector<Packet> whole = Transcoded(stream, {stream.size()});
    ASSERT_EQ(whole.size(), 3u);
    const std::vector<size_t> ends = StartCodeEnds(stream);
    for (size_t end : ends) {
        for (size_t back = 1; back <= 3; ++back) {
            SCOPED_TRACE("cut " + std::to_string(back) +
                         " bytes before the end of the start code at " + std::to_string(end));
            EXPECT_EQ(Transcoded(stream, PiecesCutAt(stream.size(), {end - back})), whole);
        }
    }
}

TEST(NaluToBox, TranscodeWithoutPropertiesOrBytes) {
    RecordingSink sink;
    Owned<CH265NaluToBoxTranscoder> t;
    t->Init(&sink, 0);
    const Bytes stream = AnnexB({kIdrI});
    EXPECT_EQ(t->Transcode(stream.data(), stream.data() + stream.size(), nullptr),
              kTranscodeNothing);
    EXPECT_EQ(t->Transcode(nullptr, nullptr, nullptr), kTranscodeNothing);
    EXPECT_EQ(t->Transcode(stream.data() + 4, stream.data(), nullptr),
              kTranscodeNothing);  // reversed
    EXPECT_EQ(t->SetSequenceHeader(stream.data(), LONG(stream.size())), 1);
    t->OnSyncPoint();
    EXPECT_EQ(t->EndOfStream(), kTranscodeDone);
    ASSERT_EQ(sink.packets.size(), 1u);
    EXPECT_EQ(sink.packets[0], Picture(LengthPrefixed({kIdrI}), 1, 0, 333333));
}

TEST(NaluToBox, ResetDropsWhatIsAssembledAndKeepsTheParameterSets) {
    RecordingSink sink;
    Owned<CH265NaluToBoxTranscoder> t;
    t->Init(&sink, 400000);
    auto feed = [&](const Bytes& b) {
        cMediaSampleContainer props;
        t->Transcode(b.data(), b.data() + b.size(), &props);
    };
    // A PPS with two extra slice-header bits, a picture, and a second picture cut in its
    // payload, followed by a unit waiting for a slice.
    feed(AnnexB({kVps, kSps, kPpsExtraBits2, kTrailPAfterExtraBits}));
    const Bytes cut = AnnexB({kTrailPAfterExtraBits, kPrefixSei});
    feed(Bytes(cut.begin(), cut.end() - 3));
    ASSERT_EQ(sink.packets.size(), 1u);
    t->Reset();
    // The rest of the interrupted unit is skipped up to the next start code; the picture
    // read after it uses the PPS parsed before the Reset (its slice_type is P only when
    // the two extra bits are skipped).
    feed(Cat({Bytes(cut.end() - 3, cut.end()), AnnexB({kTrailPAfterExtraBits})}));
    t->EndOfStream();
    ASSERT_EQ(sink.packets.size(), 2u);
    EXPECT_EQ(sink.packets[0].pictureType, kPictureTypeP);
    // After the Reset: the clock starts again at 0, with the same duration.
    EXPECT_EQ(sink.packets[1], Picture(LengthPrefixed({kTrailPAfterExtraBits}), 2, 0));
    // Init starts a new stream: the parameter sets are gone, and the slice is read
    // without the extra bits.
    t->Init(&sink, 400000);
    feed(AnnexB({kTrailPAfterExtraBits}));
    t->EndOfStream();
    ASSERT_EQ(sink.packets.size(), 3u);
    EXPECT_EQ(sink.packets[2].pictureType, kPictureTypeOther);
}

TEST(NaluToBox, ResetOrChangeFormatInEveryState) {
    // After every prefix of a stream, even one cut inside a start code or a unit's
    // header, the stream is reset (whatever was under way is dropped) or ended and its
    // format changed: a whole picture fed afterwards comes out alone and unchanged.
    struct Case {
        const char* name;
        bool changeFormat;
    };
    const Case kCases[] = {{"reset", false}, {"format changed", true}};
    const Bytes stream = AnnexB({kVps, kSps, kPps, kIdrI, kSuffixSei, kAud, kTrailP});
    const Bytes after = AnnexB({kIdrI});
    for (const Case& c : kCases) {
        for (size_t n = 0; n <= stream.size(); ++n) {
            SCOPED_TRACE(std::string(c.name) + " after " + std::to_string(n) + " bytes");
            RecordingSink sink;
            Owned<CH265NaluToBoxTranscoder> t;
            t->Init(&sink, 400000);
            cMediaSampleContainer props;
            t->Transcode(stream.data(), stream.data() + n, &props);
            if (c.changeFormat)
                t->EndOfStream();
            const size_t before = sink.packets.size();
            if (c.changeFormat) {
                t->ChangeFormat(400000, nullptr, 0);
            } else {
                t->Reset();
            }
            t->Transcode(after.data(), after.data() + after.size(), &props);
            t->EndOfStream();
            ASSERT_EQ(sink.packets.size(), before + 1);
            EXPECT_EQ(sink.packets.back().data, LengthPrefixed({kIdrI}));
            EXPECT_EQ(sink.packets.back().pictureType, kPictureTypeI);
            // A reset restarts the clock; a format change keeps it going.
            if (!c.changeFormat)
                EXPECT_EQ(sink.packets.back(), Picture(LengthPrefixed({kIdrI}), 1, 0));
        }
    }
}

// A format change after the old format's end of stream: the clock goes on with the new
// duration, and the old format's parameter sets are forgotten.
TEST(NaluToBox, ChangeFormatKeepsTheClockAndForgetsTheSets) {
    RecordingSink sink;
    Owned<CH265NaluToBoxTranscoder> t;
    t->Init(&sink, 400000);
    auto feed = [&](const Bytes& b) {
        cMediaSampleContainer props;
        t->Transcode(b.data(), b.data() + b.size(), &props);
    };
    feed(AnnexB({kVps, kSps, kPpsExtraBits2, kIdrI, kTrailPAfterExtraBits}));
    t->EndOfStream();
    EXPECT_EQ(t->ChangeFormat(200000, nullptr, 0), kTranscodeDone);
    // Read with the old PPS's two extra bits this slice would be a P picture.
    feed(AnnexB({kTrailPAfterExtraBits, kTrailP}));
    t->EndOfStream();
    ASSERT_EQ(sink.packets.size(), 4u);
    EXPECT_EQ(sink.packets[1].pictureType, kPictureTypeP);
    EXPECT_EQ(sink.packets[2].pictureType, kPictureTypeOther);
    const REFERENCE_TIME starts[] = {0, 400000, 800000, 1000000};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(sink.packets[i].start, starts[i]) << i;
        EXPECT_EQ(sink.packets[i].stop, starts[i] + (i < 2 ? 400000 : 200000)) << i;
    }
}

// A picture larger than kMaxPictureBytes is dropped, and the units that came with it;
// the transcoder picks up again at the next first slice, and counts the loss.
TEST(NaluToBox, OversizedPictureIsDroppedAndTheNextOneComesOut) {
    RecordingSink sink;
    Owned<CH265NaluToBoxTranscoder> t;
    t->Init(&sink, 400000);
    auto feed = [&](const Bytes& b) {
        cMediaSampleContainer props;
        t->Transcode(b.data(), b.data() + b.size(), &props);
    };
    feed(AnnexB({kVps, kSps, kPps, kIdrI}));
    // 0xFF bytes hold no start code: four pieces of 64 MiB take the IDR over the cap.
    const Bytes payload(size_t{64} << 20, 0xFF);
    for (int i = 0; i < 4; ++i)
        feed(payload);
    // More of the dropped picture: a unit between its slices, a slice, a suffix SEI.
    feed(AnnexB({kPrefixSei, kTrailNext, kSuffixSei, kAud, kTrailP, kSuffixSei}));
    t->EndOfStream();
    ASSERT_EQ(sink.packets.size(), 1u);
    EXPECT_EQ(sink.packets[0], Picture(LengthPrefixed({kAud, kTrailP, kSuffixSei}), 2, 1));
    // Counted once, however many of its units went with it, so that a caller can say so.
    EXPECT_EQ(t->OversizeDrops(), 1u);
}

// A non-VCL unit larger than kMaxPictureBytes is dropped alone, and counted.
TEST(NaluToBox, OversizedUnitIsDroppedAndCounted) {
    RecordingSink sink;
    Owned<CH265NaluToBoxTranscoder> t;
    t->Init(&sink, 400000);
    auto feed = [&](const Bytes& b) {
        cMediaSampleContainer props;
        t->Transcode(b.data(), b.data() + b.size(), &props);
    };
    feed(AnnexB({kIdrI, kPrefixSei}));
    const Bytes payload(size_t{64} << 20, 0xFF);
    for (int i = 0; i < 4; ++i)
        feed(payload);
    feed(AnnexB({kTrailP}));
    t->EndOfStream();
    ASSERT_EQ(sink.packets.size(), 2u);
    EXPECT_EQ(sink.packets[0], Picture(LengthPrefixed({kIdrI}), 1, 0));
    EXPECT_EQ(sink.packets[1], Picture(LengthPrefixed({kTrailP}), 2, 1));
    EXPECT_EQ(t->OversizeDrops(), 1u);
}

// Allocation failures are injected below the buffers: bytes are lost, but every sample
// that goes out is still exactly tiled by length-prefixed units, and the small picture
// after the big one, which needs no growth, comes out whole.
size_t g_allocLimit = 0;
void* LimitedRealloc(void* block, size_t size) {
    return size > g_allocLimit ? nullptr : std::realloc(block, size);
}

TEST(NaluToBox, AllocationFailuresLoseBytesNotStructure) {
    // A picture bigger than the picture buffer's first block, which cannot grow.
    Bytes big = kIdrI;
    big.insert(big.end(), 100000, 0x5A);
    const Bytes stream = AnnexB({kVps, kSps, kPps, big, kSuffixSei, kTrailP});
    const Packet small = Picture(LengthPrefixed({kTrailP}), 2, 1);
    for (size_t limit : {size_t{0}, size_t{5120}, size_t{65536}, size_t{150000}}) {
        SCOPED_TRACE("allocations above " + std::to_string(limit) + " bytes fail");
        g_allocLimit = limit;
        const CBufferReallocFn previous = SetCBufferReallocHook(LimitedRealloc);
        std::vector<Packet> out;
        {
            RecordingSink sink;
            Owned<CH265NaluToBoxTranscoder> t;
            t->Init(&sink, 400000);
            FeedPieces(t.get(), stream, FixedPieces(stream.size(), 4096));
            out = sink.packets;
        }
        SetCBufferReallocHook(previous);
        for (const Packet& p : out) {
            std::vector<Unit> units;
            EXPECT_TRUE(SplitLengthPrefixed(p.data, 4, &units));
            for (const Unit& u : units)
                EXPECT_GE(u.size, 2u);
        }
        if (limit == 0) {
            EXPECT_TRUE(out.empty());  // no buffer has a block, none can grow
            continue;
        }
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(out[1], small);
        if (limit == 150000) {
            // 65536 grows once, to 131072: nothing is lost.
            EXPECT_EQ(out[0], Picture(LengthPrefixed({kVps, kSps, kPps, big, kSuffixSei}), 1, 0));
        }
    }
}

// Feeds each piece from a block of its own, exactly as large, so that the sanitizers see
// any read outside the piece (the scan may look back only at bytes it took in).
void FeedInOwnBlocks(IH26xTranscoder* t, const Bytes& stream, const std::vector<size_t>& pieces) {
    size_t pos = 0;
    for (size_t n : pieces) {
        const Bytes piece(stream.begin() + pos, stream.begin() + pos + n);
        cMediaSampleContainer props;
        t->Transcode(piece.data(), piece.data() + piece.size(), &props);
        pos += n;
    }
    t->EndOfStream();
}

std::vector<Packet> TranscodedInOwnBlocks(const Bytes& stream, const std::vector<size_t>& pieces) {
    RecordingSink sink;
    Owned<CH265NaluToBoxTranscoder> t;
    t->Init(&sink, 400000);
    FeedInOwnBlocks(t.get(), stream, pieces);
    return sink.packets;
}

// A unit of the given header and first payload bytes, filled up to payloadBytes (the bytes
// after its two-byte header) with bytes that are never 0, so it holds no start code and
// does not end in a zero byte.
Bytes LongUnit(const Bytes& head, size_t payloadBytes) {
    Bytes u = head;
    for (size_t i = u.size(); i < kNalUnitHeaderBytes + payloadBytes; ++i)
        u.push_back(uint8_t((i * 37 + 11) % 255 + 1));
    return u;
}

// Units longer than the 64 KiB a unit's buffer is let to reserve ahead, fed in one piece:
// the copy goes in 64 KiB steps, counted from the first byte copied into the unit (the
// byte after the header; for a slice segment, after the five prefix bytes), and the next
// start code, with zero bytes in front of it, falls at every offset around the ends of the
// first two steps. Each buffer that takes a unit: the parameter sets', the other non-VCL
// units', the picture's. The expected samples are the units themselves behind their
// lengths, without the zero bytes that belong to the byte stream (H.265 B.2).
TEST(NaluToBox, LongUnitsAcrossTheCopySteps) {
    constexpr size_t kStep = 65536;
    struct Target {
        const char* name;
        Bytes head;          // header and first payload bytes of the long unit
        size_t firstCopied;  // payload bytes before the first one copied in steps
        bool slice;          // the long unit is the picture's slice segment
    };
    const Target kTargets[] = {
        {"VPS", Bytes(kVps.begin(), kVps.end()), 0, false},
        {"prefix SEI", Bytes(kPrefixSei.begin(), kPrefixSei.begin() + 2), 0, false},
        {"IDR slice", Bytes(kIdrI.begin(), kIdrI.begin() + 7), kSlicePrefixBytes, true},
    };
    for (const Target& target : kTargets) {
        for (size_t steps : {size_t{1}, size_t{2}}) {
            const size_t boundary = target.firstCopied + steps * kStep;  // a payload offset
            for (size_t zeros : {size_t{0}, size_t{2}}) {
                // The start code's 01 lies at payload offset n + zeros + 3: from three
                // bytes before the step's end to four bytes after it.
                for (int d = -3; d <= 4; ++d) {
                    const size_t n = boundary + size_t(d) - 3 - zeros;
                    SCOPED_TRACE(std::string(target.name) + ", " + std::to_string(steps) +
                                 " steps, " + std::to_string(zeros) + " zeros, 01 at " +
                                 std::to_string(d) + " from the step's end");
                    const Bytes unit = LongUnit(target.head, n);
                    const Bytes next = target.slice ? kTrailP : kIdrI;
                    const Bytes stream = Cat({AnnexB({unit}), Bytes(zeros, 0), AnnexB({next})});
                    const std::vector<Packet> want =
                        target.slice
                            ? std::vector<Packet>{Picture(LengthPrefixed({unit}), 1, 0),
                                                  Picture(LengthPrefixed({kTrailP}), 2, 1)}
                            : std::vector<Packet>{Picture(LengthPrefixed({unit, kIdrI}), 1, 0)};
                    EXPECT_EQ(TranscodedInOwnBlocks(stream, {stream.size()}), want);
                    EXPECT_EQ(TranscodedInOwnBlocks(stream, FixedPieces(stream.size(), kStep + 1)),
                              want);
                }
            }
        }
    }
}

// Zero runs inside a long unit that straddle the end of a 64 KiB copy step: an
// emulation prevention 00 00 03 (H.265 7.4.2) and a 00 00 00 03 are no start code.
TEST(NaluToBox, ZeroRunsAcrossTheEndOfACopyStep) {
    constexpr size_t kStep = 65536;
    const Bytes kRuns[] = {{0, 0, 3}, {0, 0, 0, 3}};
    for (const Bytes& run : kRuns) {
        for (size_t at = kStep - run.size(); at <= kStep + 1; ++at) {
            SCOPED_TRACE(std::to_string(run.size()) + "-byte run at payload offset " +
                         std::to_string(at));
            Bytes unit = LongUnit({kVps[0], kVps[1]}, kStep + 100);
            std::copy(run.begin(), run.end(), unit.begin() + kNalUnitHeaderBytes + at);
            const Bytes stream = AnnexB({unit, kIdrI});
            EXPECT_EQ(TranscodedInOwnBlocks(stream, {stream.size()}),
                      std::vector<Packet>{Picture(LengthPrefixed({unit, kIdrI}), 1, 0)});
        }
    }
}

// The copy reserves up to 64 KiB ahead of what a unit is known to take. When that room
// cannot be had, the unit still gets its bytes wherever they fit in the block it has: here
// no block may grow past 70000 bytes, the parameter sets' and the SEI's buffers (5120
// bytes) take small units out of a sample far larger than they are, and the picture
// buffer (65536 bytes) a slice segment that fits in it.
TEST(NaluToBox, RoomAheadThatCannotBeHadLosesNothing) {
    const Bytes big = LongUnit(Bytes(kIdrI.begin(), kIdrI.begin() + 7), 60000);
    const Bytes tail(70000, 0xAB);  // a filler unit's payload: skipped, but keeps the sample long
    const Bytes filler = Cat({{kFiller[0], kFiller[1]}, tail});
    const Bytes stream = AnnexB({kVps, kSps, kPps, kPrefixSei, big, filler, kTrailP});
    const std::vector<Packet> want = {
        Picture(LengthPrefixed({kVps, kSps, kPps, kPrefixSei, big}), 1, 0),
        Picture(LengthPrefixed({kTrailP}), 2, 1)};
    g_allocLimit = 70000;
    const CBufferReallocFn previous = SetCBufferReallocHook(LimitedRealloc);
    const std::vector<Packet> got = TranscodedInOwnBlocks(stream, {stream.size()});
    SetCBufferReallocHook(previous);
    EXPECT_EQ(got, want);
}

}  // namespace
