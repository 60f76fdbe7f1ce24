// CVideoFilter in Wine's filter graph: test source -> the filter -> test sink, with the
// committed clips. The in-graph output is held against the transcoders run directly
// (they are proved against ffmpeg in the hevc tests); the negotiated records and the
// parameter sets in front of the first sample against ffmpeg's records.
#include "multimedia/dshowflt/h265/transcoder/video_filter.h"

#include <gtest/gtest.h>
#include <uuids.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/length_prefixed_units.h"
#include "common/test_files.h"
#include "graph_fixture.h"
#include "h265s/h265s_file.h"
#include "hevc/h265_box_to_nalu.h"
#include "hevc/h265_nalu_to_box.h"
#include "multimedia/dshowflt/h265/transcoder/filter_factory.h"
#include "multimedia/dshowflt/h265/transcoder/h265_subtypes.h"
#include "transcoder_test_support.h"

namespace {

using namespace transcoder_test;

const char* const kClips[] = {"main_idr", "hash_sei", "open_gop_cra", "repeat_headers"};
// Small enough that most pictures span several samples and start codes get cut.
constexpr size_t kChunkBytes = 1000;
constexpr DWORD kFirstSampleWaitMs = 10000;

// The units a transcoder hands its sink.
class CRecordingMux : public IMultiplexer {
public:
    struct Packet {
        Bytes bytes;
        DWORD pictureType;
    };
    HRESULT WritePacket(DWORD, const BYTE* data, LONG length, REFERENCE_TIME, REFERENCE_TIME, DWORD,
                        LONG, LONG, DWORD pictureType) override {
        m_packets.push_back({Bytes(data, data + length), pictureType});
        return S_OK;
    }
    std::vector<Packet> m_packets;
};

SampleSpec Chunk(const Bytes& stream, size_t at, size_t n) {
    SampleSpec s = {};
    s.bytes.assign(stream.begin() + at, stream.begin() + at + n);
    return s;
}

std::vector<SampleSpec> Chunks(const Bytes& stream) {
    std::vector<SampleSpec> samples;
    for (size_t at = 0; at < stream.size(); at += kChunkBytes) {
        samples.push_back(Chunk(stream, at, std::min(kChunkBytes, stream.size() - at)));
    }
    return samples;
}

std::vector<SampleSpec> FileSamples(const h265s::File& file) {
    std::vector<SampleSpec> samples;
    for (const h265s::Sample& s : file.samples) {
        SampleSpec spec = {};
        spec.bytes = s.data;
        spec.hasTime = spec.hasStop = (s.flags & h265s::kFlagTimesValid) != 0;
        spec.start = s.start;
        spec.stop = s.stop;
        spec.sync = (s.flags & h265s::kFlagSyncPoint) != 0;
        spec.discontinuity = (s.flags & h265s::kFlagDiscontinuity) != 0;
        samples.push_back(spec);
    }
    return samples;
}

// What the filter's Receive hands the transcoder for one sample the source sends.
cMediaSampleContainer PropsOf(const SampleSpec& s) {
    cMediaSampleContainer props;
    if (s.sync)
        props.m_dwFlags |= SAMPLE_FLAG_SYNCPOINT;
    if (s.discontinuity)
        props.m_dwFlags |= SAMPLE_FLAG_DISCONTINUITY;
    if (s.hasTime) {
        props.m_dwFlags |= SAMPLE_FLAG_TIMEVALID;
        props.m_tStart = s.start;
        props.m_tStop = s.stop;
    }
    props.m_dwPictureType = s.sync ? kPictureTypeI : kPictureTypeOther;
    return props;
}

std::vector<CRecordingMux::Packet> RunDirect(IH26xTranscoder* t, const Bytes& sequenceHeader,
                                             const std::vector<SampleSpec>& samples) {
    CRecordingMux mux;
    t->Init(&mux, kFrameTime);
    if (!sequenceHeader.empty()) {
        t->SetSequenceHeader(sequenceHeader.data(), static_cast<LONG>(sequenceHeader.size()));
    }
    for (const SampleSpec& s : samples) {
        cMediaSampleContainer props = PropsOf(s);
        if (s.sync)
            t->OnSyncPoint();
        t->Transcode(s.bytes.data(), s.bytes.data() + s.bytes.size(), &props);
    }
    t->EndOfStream();
    return mux.m_packets;
}

Bytes WithoutTrailingZeros(Bytes unit) {
    while (!unit.empty() && unit.back() == 0)
        unit.pop_back();
    return unit;
}

CMediaType AnnexBType(const Clip& clip) {
    CMediaType mt;
    SetMediaType(
        &mt, MEDIASUBTYPE_h265, FORMAT_VideoInfo,
        MakeFormatBlock(Layout::kVideoInfo, AnnexB(LeadingUnits(clip.stream, {kVps, kSps, kPps})),
                        kFourcc_h265));
    return mt;
}

CMediaType RecordType(const Bytes& record) {
    CMediaType mt;
    SetMediaType(&mt, MEDIASUBTYPE_hvc1, FORMAT_VideoInfo,
                 MakeFormatBlock(Layout::kVideoInfo, record, kFourcc_hvc1));
    return mt;
}

CMediaType BoxedRecordType(const Bytes& record) {
    CMediaType mt;
    SetMediaType(&mt, ISOMEDIATYPE_hvc1, FORMAT_VideoInfo,
                 MakeFormatBlock(Layout::kVideoInfo, HvcCBox(record), kFourcc_hvc1));
    return mt;
}

Clip LoadClip(const std::string& name) {
    for (Clip& c : LoadClips()) {
        if (c.name == name)
            return c;
    }
    ADD_FAILURE() << "no clip " << name;
    return Clip();
}

size_t LargestSample(const std::vector<SampleSpec>& samples) {
    size_t n = 0;
    for (const SampleSpec& s : samples)
        n = std::max(n, s.bytes.size());
    return n;
}

class VideoFilterGraphTest : public GraphTest {
protected:
    void SetUp() override {
        GraphTest::SetUp();
        ASSERT_EQ(S_OK, CreateH265TranscoderFilter(m_filterRef.Out()));
        m_filter = static_cast<CVideoFilter*>(m_filterRef.Get());
        ASSERT_EQ(S_OK, m_graph->AddFilter(m_filterRef.Get(), L"Vorn H265 Transcoder"));
    }
    void TearDown() override {
        if (m_control)
            m_control->Stop();
        m_filterRef.Reset();
        GraphTest::TearDown();
    }
    IPin* FilterIn() { return m_filter->GetPin(0); }
    IPin* FilterOut() { return m_filter->GetPin(1); }
    // source (input) -> filter -> sink (taking `output` only).
    void Connect(const CMediaType& input, const GUID& output,
                 const std::vector<SampleSpec>& samples) {
        m_source->Pin()->m_types = {input};
        m_source->Pin()->m_samples = samples;
        m_source->Pin()->m_cbBuffer = static_cast<LONG>(LargestSample(samples));
        m_sink->Pin()->m_accepted = {output};
        ASSERT_EQ(S_OK, m_graph->ConnectDirect(SourceOut(), FilterIn(), &input));
        ASSERT_EQ(S_OK, m_graph->ConnectDirect(FilterOut(), SinkIn(), nullptr));
    }
    void ExpectPackets(const std::vector<CRecordingMux::Packet>& expected) {
        const std::vector<ReceivedSample> got = m_sink->Received();
        ASSERT_EQ(expected.size(), got.size());
        for (size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE("sample " + std::to_string(i));
            EXPECT_EQ(expected[i].bytes, got[i].bytes);
            EXPECT_EQ(expected[i].pictureType == kPictureTypeI, got[i].sync);
            EXPECT_FALSE(got[i].discontinuity);
        }
    }

    CVideoFilter* m_filter = nullptr;
    VtComPtr<IBaseFilter> m_filterRef;
};

TEST_F(VideoFilterGraphTest, AnnexBChunksComeOutAsHev1WithTheRecordInTheType) {
    for (const char* name : kClips) {
        SCOPED_TRACE(name);
        const Clip clip = LoadClip(name);
        const std::vector<SampleSpec> samples = Chunks(clip.stream);
        CH265NaluToBoxTranscoder direct;
        const auto expected = RunDirect(&direct, Bytes(), samples);
        ASSERT_FALSE(expected.empty());

        Connect(AnnexBType(clip), MEDIASUBTYPE_hev1, samples);
        const CMediaType& out = m_sink->Pin()->CurrentMediaType();
        EXPECT_TRUE(IsEqualGUID(MEDIASUBTYPE_hev1, *out.Subtype()));
        EXPECT_EQ(FfmpegRecordByOurRule(clip.ffmpegHev1), VideoInfoCodecData(out));
        RunToCompletion();
        ExpectPackets(expected);
        m_graph->Disconnect(SourceOut());
        m_graph->Disconnect(FilterIn());
        m_graph->Disconnect(FilterOut());
        m_graph->Disconnect(SinkIn());
    }
}

TEST_F(VideoFilterGraphTest, Hvc1SamplesComeOutAsAnnexBBehindTheParameterSets) {
    for (const char* name : kClips) {
        SCOPED_TRACE(name);
        h265s::File file;
        std::string error;
        ASSERT_TRUE(h265s::ReadSampleFile(vt_test::ClipPath(name, ".hvc1.h265s"), &file, &error))
            << error;
        HvcCRecord record;
        ASSERT_TRUE(ReadHvcCRecord(file.hvcc, &record, &error)) << error;
        std::vector<Bytes> sets;
        for (const HvcCArray& a : record.arrays) {
            for (const auto& u : a.units)
                sets.push_back(u);
        }
        std::vector<SampleSpec> samples = FileSamples(file);
        ASSERT_FALSE(samples.empty());
        // The output sample of a discontinuity is not one: the input's flag stays behind.
        samples[0].discontinuity = true;
        CH265BoxToNaluTranscoder direct;
        const auto expected = RunDirect(&direct, AnnexB(sets), samples);

        Connect(RecordType(file.hvcc), MEDIASUBTYPE_h265, samples);
        EXPECT_TRUE(IsEqualGUID(MEDIASUBTYPE_h265, *m_sink->Pin()->CurrentMediaType().Subtype()));
        RunToCompletion();
        Bytes want, got;
        for (const auto& p : expected)
            want.insert(want.end(), p.bytes.begin(), p.bytes.end());
        const std::vector<ReceivedSample> received = m_sink->Received();
        for (const auto& r : received) {
            got.insert(got.end(), r.bytes.begin(), r.bytes.end());
            EXPECT_FALSE(r.discontinuity);
        }
        EXPECT_EQ(want, got);

        // One output sample per input sample, with ffmpeg's times and sync points.
        ASSERT_EQ(samples.size(), received.size());
        for (size_t i = 0; i < received.size(); ++i) {
            SCOPED_TRACE("sample " + std::to_string(i));
            EXPECT_EQ(samples[i].sync, received[i].sync);
            EXPECT_EQ(samples[i].hasTime, SUCCEEDED(received[i].timeResult));
            if (samples[i].hasTime) {
                EXPECT_EQ(samples[i].start, received[i].start);
                EXPECT_EQ(samples[i].stop, received[i].stop);
            }
        }
        // ffmpeg's record: its VPS, SPS and PPS lead the first sample.
        ASSERT_FALSE(received.empty());
        const std::vector<Unit> first = SplitAnnexB(received[0].bytes);
        ASSERT_GE(first.size(), sets.size());
        for (size_t i = 0; i < sets.size(); ++i) {
            EXPECT_EQ(WithoutTrailingZeros(sets[i]), first[i].bytes) << "unit " << i;
        }
        m_graph->Disconnect(SourceOut());
        m_graph->Disconnect(FilterIn());
        m_graph->Disconnect(FilterOut());
        m_graph->Disconnect(SinkIn());
    }
}

TEST_F(VideoFilterGraphTest, OutputOfTheInputTypePassesTheBytesThrough) {
    const Clip clip = LoadClip("main_idr");
    const std::vector<SampleSpec> samples = Chunks(clip.stream);
    Connect(AnnexBType(clip), MEDIASUBTYPE_h265, samples);
    RunToCompletion();
    const std::vector<ReceivedSample> got = m_sink->Received();
    ASSERT_EQ(samples.size(), got.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(samples[i].bytes, got[i].bytes) << i;
}

// The record's lengthSizeMinusOne (ISO/IEC 14496-15 8.3.2.1.2: the low two bits of
// byte 21) set to n - 1.
Bytes WithNalLengthSize(Bytes record, unsigned n) {
    record.at(21) = static_cast<uint8_t>((record.at(21) & ~3u) | (n - 1));
    return record;
}

TEST_F(VideoFilterGraphTest, InputTypesTheFilterCannotConvertAreRefused) {
    const Clip clip = LoadClip("main_idr");
    struct Case {
        const char* name;
        CMediaType type;
        bool accepted;
    };
    CMediaType audio = AnnexBType(clip);
    audio.SetType(&MEDIATYPE_Audio);
    CMediaType other = AnnexBType(clip);
    const GUID fourccA = FourccSubtype(kFourccA);
    other.SetSubtype(&fourccA);
    CMediaType noFormat = AnnexBType(clip);
    noFormat.SetFormatType(&FORMAT_None);
    const Case kCases[] = {
        {"wrong major type", audio, false},
        {"not an H.265 subtype", other, false},
        {"no video format block", noFormat, false},
        {"record with 2-byte NAL lengths", RecordType(WithNalLengthSize(clip.ffmpegHvc1, 2)),
         false},
        {"record with 1-byte NAL lengths", RecordType(WithNalLengthSize(clip.ffmpegHvc1, 1)),
         false},
        {"boxed record with 2-byte NAL lengths",
         BoxedRecordType(WithNalLengthSize(clip.ffmpegHvc1, 2)), false},
        {"boxed record with 4-byte NAL lengths",
         BoxedRecordType(WithNalLengthSize(clip.ffmpegHvc1, 4)), true},
        {"record with 4-byte NAL lengths", RecordType(WithNalLengthSize(clip.ffmpegHvc1, 4)), true},
        {"Annex B with parameter sets", AnnexBType(clip), true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.accepted ? S_OK : E_INVALIDARG, m_filter->CheckInputType(&c.type));
        m_source->Pin()->m_types = {c.type};
        const HRESULT hr = m_graph->ConnectDirect(SourceOut(), FilterIn(), &c.type);
        EXPECT_EQ(c.accepted, SUCCEEDED(hr));
        m_graph->Disconnect(SourceOut());
        m_graph->Disconnect(FilterIn());
    }
}

TEST_F(VideoFilterGraphTest, StoppedMidStreamRunsAgainFromTheStart) {
    const Clip clip = LoadClip("open_gop_cra");
    const std::vector<SampleSpec> samples = Chunks(clip.stream);
    CH265NaluToBoxTranscoder direct;
    const auto expected = RunDirect(&direct, Bytes(), samples);
    Connect(AnnexBType(clip), MEDIASUBTYPE_hev1, samples);
    // Held samples keep the filter's single output buffer, so the stream stalls.
    m_sink->SetHold(true);
    ASSERT_TRUE(SUCCEEDED(m_control->Run()));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(m_sink->FirstSampleEvent(), kFirstSampleWaitMs));
    ASSERT_TRUE(SUCCEEDED(m_control->Stop()));
    EXPECT_LT(m_sink->Received().size(), expected.size());
    m_sink->SetHold(false);
    RunToCompletion();
    ExpectPackets(expected);
}

// A 2 x 2 picture gets output buffers of 200 bytes (twice 8 x 2 bytes of 24-bit RGB
// rows, raised to the floor).
constexpr LONG kTinyBufferBytes = 200;
constexpr size_t kBiWidthOffset = 48 + 4;  // VIDEOINFOHEADER: bmiHeader at 48
constexpr size_t kBiHeightOffset = 48 + 8;

TEST_F(VideoFilterGraphTest, UnitsLongerThanTheOutputBufferAreDroppedAndTheRestGoOn) {
    const Clip clip = LoadClip("main_idr");
    const std::vector<SampleSpec> samples = Chunks(clip.stream);
    CH265NaluToBoxTranscoder direct;
    std::vector<CRecordingMux::Packet> expected;
    size_t dropped = 0;
    for (const auto& p : RunDirect(&direct, Bytes(), samples)) {
        if (p.bytes.size() <= static_cast<size_t>(kTinyBufferBytes)) {
            expected.push_back(p);
        } else {
            ++dropped;
        }
    }
    ASSERT_GT(dropped, 0u) << "the clip has pictures above the buffer";
    CMediaType tiny = AnnexBType(clip);
    const LONG two = 2;
    std::memcpy(tiny.pbFormat + kBiWidthOffset, &two, sizeof(two));
    std::memcpy(tiny.pbFormat + kBiHeightOffset, &two, sizeof(two));
    Connect(tiny, MEDIASUBTYPE_hev1, samples);
    // Each refused unit's sample goes back, or the single buffer would stall the run.
    RunToCompletion();
    ExpectPackets(expected);
}

}  // namespace

// The test thread feeds the filter's input pin itself, so that a flush falls between
// two samples it chooses.
class VideoFilterFlushTest : public VideoFilterGraphTest {
protected:
    void Send(IMemInputPin* in, const SampleSpec& spec) {
        VtComPtr<IMediaSample> sample;
        ASSERT_EQ(S_OK, m_source->Pin()->Allocator()->GetBuffer(sample.Out(), nullptr, nullptr, 0));
        BYTE* data = nullptr;
        ASSERT_EQ(S_OK, sample->GetPointer(&data));
        std::memcpy(data, spec.bytes.data(), spec.bytes.size());
        sample->SetActualDataLength(static_cast<LONG>(spec.bytes.size()));
        EXPECT_EQ(S_OK, in->Receive(sample.Get()));
    }

    // Pauses with a source that sends nothing but its end of stream, so that the test
    // thread alone feeds *in.
    void PauseWithAnIdleSource(VtComPtr<IMemInputPin>* in) {
        m_source->Pin()->m_samples.clear();
        ASSERT_TRUE(SUCCEEDED(m_control->Pause()));
        // The source's end of stream comes first; the flush clears it.
        const DWORD started = GetTickCount();
        while (!m_source->Pin()->m_sentEndOfStream &&
               GetTickCount() - started < kFirstSampleWaitMs) {
            Sleep(5);
        }
        ASSERT_TRUE(m_source->Pin()->m_sentEndOfStream);
        ASSERT_EQ(S_OK, FilterIn()->QueryInterface(IID_IMemInputPin, in->OutVoid()));
    }

    void Flush() {
        ASSERT_EQ(S_OK, FilterIn()->BeginFlush());
        ASSERT_EQ(S_OK, FilterIn()->EndFlush());
    }
};

TEST_F(VideoFilterFlushTest, AFlushDropsThePartlyAssembledPicture) {
    const Clip clip = LoadClip("main_idr");
    const std::vector<SampleSpec> samples = Chunks(clip.stream);
    CH265NaluToBoxTranscoder direct;
    const auto expected = RunDirect(&direct, Bytes(), samples);
    // The parameter sets and the start of the first picture's slice.
    ASSERT_GT(clip.stream.size(), kChunkBytes);
    Connect(AnnexBType(clip), MEDIASUBTYPE_hev1, samples);
    VtComPtr<IMemInputPin> in;
    ASSERT_NO_FATAL_FAILURE(PauseWithAnIdleSource(&in));
    ASSERT_NO_FATAL_FAILURE(Flush());
    Send(in.Get(), samples[0]);
    ASSERT_NO_FATAL_FAILURE(Flush());
    for (const SampleSpec& s : samples)
        Send(in.Get(), s);
    EXPECT_EQ(S_OK, FilterIn()->EndOfStream());
    ExpectPackets(expected);
}

// After a seek the next sample must still find the record's parameter sets in front of
// it: the samples of an hvc1 file need not carry them.
TEST_F(VideoFilterFlushTest, AfterAFlushTheRecordsParameterSetsLeadTheNextSample) {
    h265s::File file;
    std::string error;
    ASSERT_TRUE(h265s::ReadSampleFile(vt_test::ClipPath("main_idr", ".hvc1.h265s"), &file, &error))
        << error;
    HvcCRecord record;
    ASSERT_TRUE(ReadHvcCRecord(file.hvcc, &record, &error)) << error;
    std::vector<Bytes> sets;
    for (const HvcCArray& a : record.arrays) {
        for (const auto& u : a.units)
            sets.push_back(u);
    }
    const std::vector<SampleSpec> samples = FileSamples(file);
    // A later sync sample that carries no parameter sets of its own.
    size_t later = 0;
    for (size_t i = 1; i < samples.size() && later == 0; ++i) {
        if (samples[i].sync)
            later = i;
    }
    ASSERT_NE(0u, later);
    std::vector<vt_test::LengthPrefixedUnit> laterUnits;
    ASSERT_TRUE(vt_test::SplitLengthPrefixed(samples[later].bytes, 4, &laterUnits));
    for (const vt_test::LengthPrefixedUnit& u : laterUnits) {
        const unsigned type = u.Type(samples[later].bytes);
        ASSERT_FALSE(type >= 32 && type <= 34) << "the sample carries parameter sets";
    }

    Connect(RecordType(file.hvcc), MEDIASUBTYPE_h265, samples);
    VtComPtr<IMemInputPin> in;
    ASSERT_NO_FATAL_FAILURE(PauseWithAnIdleSource(&in));
    ASSERT_NO_FATAL_FAILURE(Flush());
    Send(in.Get(), samples[0]);
    ASSERT_NO_FATAL_FAILURE(Flush());
    Send(in.Get(), samples[later]);
    EXPECT_EQ(S_OK, FilterIn()->EndOfStream());

    const std::vector<ReceivedSample> received = m_sink->Received();
    ASSERT_FALSE(received.empty());
    const std::vector<Unit> units = SplitAnnexB(received.back().bytes);
    ASSERT_GT(units.size(), sets.size());
    for (size_t i = 0; i < sets.size(); ++i) {
        EXPECT_EQ(WithoutTrailingZeros(sets[i]), units[i].bytes) << "unit " << i;
    }
}

TEST_F(VideoFilterGraphTest, OutputPinProposesTheInputTypeThenTheOtherForm) {
    const Clip clip = LoadClip("main_idr");
    const Bytes record = FfmpegRecordByOurRule(clip.ffmpegHev1);
    std::vector<Bytes> recordUnits;
    HvcCRecord parsed;
    std::string error;
    ASSERT_TRUE(ReadHvcCRecord(clip.ffmpegHvc1, &parsed, &error)) << error;
    for (const HvcCArray& a : parsed.arrays) {
        for (const auto& u : a.units)
            recordUnits.push_back(WithoutTrailingZeros(u));
    }
    CMediaType noCodecData;
    SetMediaType(&noCodecData, MEDIASUBTYPE_h265, FORMAT_VideoInfo,
                 MakeFormatBlock(Layout::kVideoInfo, Bytes(), kFourcc_h265));
    struct Proposal {
        GUID subtype;
        Bytes codecData;  // empty: not compared
    };
    struct Case {
        const char* name;
        CMediaType input;
        std::vector<Proposal> proposals;
    };
    const Case kCases[] = {
        {"Annex B with its parameter sets",
         AnnexBType(clip),
         {{MEDIASUBTYPE_h265, Bytes()},
          {ISOMEDIATYPE_hev1, HvcCBox(record)},
          {MEDIASUBTYPE_hev1, record}}},
        {"Annex B without codec data", noCodecData, {{MEDIASUBTYPE_h265, Bytes()}}},
        {"hvc1 record",
         RecordType(clip.ffmpegHvc1),
         {{MEDIASUBTYPE_hvc1, clip.ffmpegHvc1}, {MEDIASUBTYPE_h265, AnnexB(recordUnits)}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_source->Pin()->m_types = {c.input};
        ASSERT_EQ(S_OK, m_graph->ConnectDirect(SourceOut(), FilterIn(), &c.input));
        VtComPtr<IEnumMediaTypes> types;
        ASSERT_EQ(S_OK, FilterOut()->EnumMediaTypes(types.Out()));
        std::vector<CMediaType> got;
        AM_MEDIA_TYPE* mt = nullptr;
        while (types->Next(1, &mt, nullptr) == S_OK) {
            got.emplace_back(*mt);
            DeleteMediaType(mt);
        }
        ASSERT_EQ(c.proposals.size(), got.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_TRUE(IsEqualGUID(c.proposals[i].subtype, *got[i].Subtype())) << i;
            if (!c.proposals[i].codecData.empty()) {
                Bytes data = VideoInfoCodecData(got[i]);
                if (IsEqualGUID(MEDIASUBTYPE_h265, c.proposals[i].subtype)) {
                    std::vector<Bytes> units;
                    for (const Unit& u : SplitAnnexB(data))
                        units.push_back(u.bytes);
                    data = AnnexB(units);
                }
                EXPECT_EQ(c.proposals[i].codecData, data) << i;
            }
        }
        CMediaType probe;
        EXPECT_EQ(E_INVALIDARG, m_filter->GetMediaType(-1, &probe));
        m_graph->Disconnect(SourceOut());
        m_graph->Disconnect(FilterIn());
        EXPECT_EQ(E_UNEXPECTED, m_filter->GetMediaType(0, &probe));
    }
}

TEST_F(VideoFilterGraphTest, PassThroughOfASampleLongerThanTheOutputBufferAbortsTheGraph) {
    const Clip clip = LoadClip("main_idr");
    CMediaType tiny = AnnexBType(clip);
    const LONG two = 2;
    std::memcpy(tiny.pbFormat + kBiWidthOffset, &two, sizeof(two));
    std::memcpy(tiny.pbFormat + kBiHeightOffset, &two, sizeof(two));
    // One sample that fits the 200-byte buffer, then one that does not.
    const std::vector<SampleSpec> samples = {Chunk(clip.stream, 0, kTinyBufferBytes),
                                             Chunk(clip.stream, 0, kTinyBufferBytes + 1)};
    Connect(tiny, MEDIASUBTYPE_h265, samples);
    ASSERT_TRUE(SUCCEEDED(m_control->Run()));
    EXPECT_EQ(EC_ERRORABORT, WaitForEnd());
    EXPECT_TRUE(SUCCEEDED(m_control->Stop()));
    const std::vector<ReceivedSample> got = m_sink->Received();
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(samples[0].bytes, got[0].bytes);
}

TEST_F(VideoFilterGraphTest, ANewInputTypeReconnectsTheOutputWithThatType) {
    const Clip clip = LoadClip("main_idr");
    const std::vector<SampleSpec> samples = Chunks(clip.stream);
    Connect(AnnexBType(clip), MEDIASUBTYPE_hev1, samples);
    ASSERT_TRUE(IsEqualGUID(MEDIASUBTYPE_hev1, *m_sink->Pin()->CurrentMediaType().Subtype()));
    m_sink->Pin()->m_accepted = {MEDIASUBTYPE_hev1, MEDIASUBTYPE_h265};
    ASSERT_EQ(S_OK, m_graph->Disconnect(SourceOut()));
    ASSERT_EQ(S_OK, m_graph->Disconnect(FilterIn()));
    const CMediaType input = AnnexBType(clip);
    ASSERT_EQ(S_OK, m_graph->ConnectDirect(SourceOut(), FilterIn(), &input));
    // The output now carries the input's type: the stream passes through.
    EXPECT_TRUE(IsEqualGUID(MEDIASUBTYPE_h265, *m_sink->Pin()->CurrentMediaType().Subtype()));
    RunToCompletion();
    const std::vector<ReceivedSample> got = m_sink->Received();
    ASSERT_EQ(samples.size(), got.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(samples[i].bytes, got[i].bytes) << i;
}
