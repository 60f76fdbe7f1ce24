// CVideoFilter in Wine's filter graph: test source -> the filter -> test sink, with the
// committed clips. What the sink receives is held against ffmpeg's samples of the same
// clips (the MP4 muxer's hev1 and hvc1 sample files) and ffmpeg's records.
#include "video_filter_graph_fixture.h"

#include <gtest/gtest.h>
#include <uuids.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "../../../../trace/trace_test_support.h"
#include "baseclasses/mem_allocator.h"
#include "common/length_prefixed_units.h"
#include "hevc/nal/nal_unit_type.h"
#include "multimedia/dshowflt/h265/transcoder/filter_factory.h"

namespace {

using namespace transcoder_test;

// unspecified_units: units of types 48, 62 and 63 stay with their pictures.
const char* const kClips[] = {"main_idr", "hash_sei", "open_gop_cra", "repeat_headers",
                              "unspecified_units"};

TEST_F(VideoFilterGraphTest, AnnexBChunksComeOutAsHev1WithTheRecordInTheType) {
    for (const char* name : kClips) {
        SCOPED_TRACE(name);
        const Clip clip = LoadClip(name);
        const std::vector<ExpectedSample> expected =
            Hev1Expected(LoadSampleFile(name, ".hev1.h265s"));
        ASSERT_FALSE(expected.empty());

        Connect(AnnexBType(clip), MEDIASUBTYPE_hev1, Chunks(clip.stream));
        const CMediaType& out = m_sink->Pin()->CurrentMediaType();
        EXPECT_TRUE(IsEqualGUID(MEDIASUBTYPE_hev1, *out.Subtype()));
        EXPECT_EQ(FfmpegRecordByOurRule(clip.ffmpegHev1), VideoInfoCodecData(out));
        RunToCompletion();
        ExpectSamples(expected, m_sink->Received(), OutputForm::kLengthPrefixed);
        DisconnectAll();
    }
}

// One output sample per input sample, with ffmpeg's times and sync points; the record's
// parameter sets lead each sync sample that lacks its own.
TEST_F(VideoFilterGraphTest, Hvc1SamplesComeOutAsAnnexBBehindTheParameterSets) {
    for (const char* name : kClips) {
        SCOPED_TRACE(name);
        const h265s::File file = LoadSampleFile(name, ".hvc1.h265s");
        std::vector<SampleSpec> samples = FileSamples(file);
        ASSERT_FALSE(samples.empty());
        // The output sample of a discontinuity is not one: the input's flag stays behind.
        samples[0].discontinuity = true;

        Connect(RecordType(file.hvcc), MEDIASUBTYPE_h265, samples);
        EXPECT_TRUE(IsEqualGUID(MEDIASUBTYPE_h265, *m_sink->Pin()->CurrentMediaType().Subtype()));
        RunToCompletion();
        ExpectSamples(AnnexBExpected(file, 0), m_sink->Received(), OutputForm::kAnnexB);
        DisconnectAll();
    }
}

// A keyframe sample of ffmpeg's with a broken tail behind its units: a slice whose length
// (9) runs past the sample. Its whole units still go out behind the record's parameter
// sets, so the output is what the file without the tail gives, and the source is told
// S_OK for every sample: the filter does not answer the transcoder's result upstream.
TEST_F(VideoFilterGraphTest, AKeyframeSamplesBrokenTailIsLeftOutAndItsUnitsDelivered) {
    const h265s::File file = LoadSampleFile("main_idr", ".hvc1.h265s");
    std::vector<SampleSpec> samples = FileSamples(file);
    // Sample 8 is the second IDR picture, which the next 7 pictures refer to.
    const size_t keyframe = 8;
    ASSERT_GT(samples.size(), keyframe);
    ASSERT_TRUE(samples[keyframe].sync);
    const Bytes tail = {0, 0, 0, 9, 0x26, 0x01, 0x11};
    samples[keyframe].bytes.insert(samples[keyframe].bytes.end(), tail.begin(), tail.end());

    Connect(RecordType(file.hvcc), MEDIASUBTYPE_h265, samples);
    RunToCompletion();
    ExpectSamples(AnnexBExpected(file, 0), m_sink->Received(), OutputForm::kAnnexB);
    EXPECT_EQ(static_cast<int>(samples.size()), m_source->Pin()->m_delivered.load());
    EXPECT_EQ(S_OK, m_source->Pin()->m_lastResult.load());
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

Bytes Truncated(const Bytes& record, size_t n) {
    return Bytes(record.begin(), record.begin() + static_cast<long>(n));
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
        // Without a readable record the NAL length size is unknown.
        {"hvc1 without a record", RecordType(Bytes()), false},
        {"record cut inside its fixed fields", RecordType(Truncated(clip.ffmpegHvc1, 10)), false},
        {"record cut inside its arrays", RecordType(Truncated(clip.ffmpegHvc1, 30)), false},
        {"boxed record cut inside its fixed fields",
         BoxedRecordType(Truncated(clip.ffmpegHvc1, 10)), false},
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

class VideoFilterTraceTest : public trace_test::TraceTest {};

// A record the filter cannot use is refused with a line that says why.
TEST_F(VideoFilterTraceTest, ARefusedRecordIsTraced) {
    const Clip clip = LoadClip("main_idr");
    VtComPtr<IBaseFilter> filterRef;
    ASSERT_EQ(S_OK, CreateH265TranscoderFilter(filterRef.Out()));
    CVideoFilter* filter = static_cast<CVideoFilter*>(filterRef.Get());
    struct Case {
        const char* name;
        CMediaType type;
        const char* line;
    };
    const Case kCases[] = {
        {"hvc1 without a record", RecordType(Bytes()), "hvcC record cannot be read"},
        {"record cut inside its arrays", RecordType(Truncated(clip.ffmpegHvc1, 30)),
         "hvcC record cannot be read"},
        {"record with 2-byte NAL lengths", RecordType(WithNalLengthSize(clip.ffmpegHvc1, 2)),
         "NAL length size not 4"},
    };
    TraceFlags |= TRACE_ENABLED;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        trace_test::SeenLines().clear();
        EXPECT_EQ(E_INVALIDARG, filter->CheckInputType(&c.type));
        ASSERT_EQ(1u, trace_test::SeenLines().size());
        EXPECT_NE(std::string::npos, trace_test::SeenLines()[0].find(c.line))
            << trace_test::SeenLines()[0];
    }
    TraceFlags &= ~TRACE_ENABLED;
}

TEST_F(VideoFilterGraphTest, StoppedMidStreamRunsAgainFromTheStart) {
    const Clip clip = LoadClip("open_gop_cra");
    const std::vector<ExpectedSample> expected =
        Hev1Expected(LoadSampleFile("open_gop_cra", ".hev1.h265s"));
    Connect(AnnexBType(clip), MEDIASUBTYPE_hev1, Chunks(clip.stream));
    // Held samples keep the filter's single output buffer, so the stream stalls.
    m_sink->SetHold(true);
    ASSERT_TRUE(SUCCEEDED(m_control->Run()));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(m_sink->FirstSampleEvent(), kFirstSampleWaitMs));
    ASSERT_TRUE(SUCCEEDED(m_control->Stop()));
    EXPECT_LT(m_sink->Received().size(), expected.size());
    m_sink->SetHold(false);
    RunToCompletion();
    ExpectSamples(expected, m_sink->Received(), OutputForm::kLengthPrefixed);
}

// The filter stopped by itself, before the sink that holds every output buffer: the
// delivery that waits in GetBuffer, with the receive lock held, ends, and Stop returns.
TEST_F(VideoFilterGraphTest, StopReturnsWhileADeliveryWaitsForABuffer) {
    const Clip clip = LoadClip("open_gop_cra");
    const std::vector<ExpectedSample> expected =
        Hev1Expected(LoadSampleFile("open_gop_cra", ".hev1.h265s"));
    Connect(AnnexBType(clip), MEDIASUBTYPE_hev1, Chunks(clip.stream));
    m_sink->SetHold(true);
    ASSERT_TRUE(SUCCEEDED(m_control->Run()));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(m_sink->FirstSampleEvent(), kFirstSampleWaitMs));
    Sleep(200);  // time for the next delivery to reach GetBuffer
    const size_t held = m_sink->Received().size();
    EXPECT_EQ(2u, held) << "the output's two buffers";
    EXPECT_TRUE(SUCCEEDED(StopReturnsWithin(5000, [this] { return m_filterRef->Stop(); })));
    EXPECT_EQ(held, m_sink->Received().size());
    ASSERT_TRUE(SUCCEEDED(m_control->Stop()));
    m_sink->SetHold(false);
    RunToCompletion();
    ExpectSamples(expected, m_sink->Received(), OutputForm::kLengthPrefixed);
}

}  // namespace

// The test thread feeds the filter's input pin itself, so that a flush falls between
// two samples it chooses.
class VideoFilterFlushTest : public VideoFilterGraphTest {
protected:
    // The sample with its bytes, times and flags, as the source would send it.
    void Send(IMemInputPin* in, const SampleSpec& spec) {
        VtComPtr<IMediaSample> sample;
        ASSERT_EQ(S_OK, m_source->Pin()->Allocator()->GetBuffer(sample.Out(), nullptr, nullptr, 0));
        ASSERT_EQ(S_OK, WriteSampleSpec(sample.Get(), spec));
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
    ExpectSamples(Hev1Expected(LoadSampleFile("main_idr", ".hev1.h265s")), m_sink->Received(),
                  OutputForm::kLengthPrefixed);
}

// After a seek the next sample must still find the record's parameter sets in front of
// it, and so must every later sync sample: the samples of an hvc1 file need not carry
// them.
TEST_F(VideoFilterFlushTest, AfterAFlushTheRecordsParameterSetsLeadTheNextSample) {
    const h265s::File file = LoadSampleFile("main_idr", ".hvc1.h265s");
    const std::vector<SampleSpec> samples = FileSamples(file);
    // A later sync sample that carries no parameter sets of its own, and another after it.
    std::vector<size_t> syncs;
    for (size_t i = 1; i < samples.size(); ++i) {
        if (samples[i].sync)
            syncs.push_back(i);
    }
    ASSERT_GE(syncs.size(), 2u);
    const size_t later = syncs[0];
    std::vector<vt_test::LengthPrefixedUnit> laterUnits;
    ASSERT_TRUE(vt_test::SplitLengthPrefixed(samples[later].bytes, 4, &laterUnits));
    for (const vt_test::LengthPrefixedUnit& u : laterUnits) {
        const unsigned type = u.Type(samples[later].bytes);
        ASSERT_FALSE(type >= H265Nalu::VPS_NUT && type <= H265Nalu::PPS_NUT)
            << "the sample carries parameter sets";
    }

    Connect(RecordType(file.hvcc), MEDIASUBTYPE_h265, samples);
    VtComPtr<IMemInputPin> in;
    ASSERT_NO_FATAL_FAILURE(PauseWithAnIdleSource(&in));
    ASSERT_NO_FATAL_FAILURE(Flush());
    Send(in.Get(), samples[0]);
    ASSERT_NO_FATAL_FAILURE(Flush());
    for (size_t i = later; i < samples.size(); ++i)
        Send(in.Get(), samples[i]);
    EXPECT_EQ(S_OK, FilterIn()->EndOfStream());
    // Sample 0's output went before the flush.
    std::vector<ReceivedSample> received = m_sink->Received();
    ASSERT_FALSE(received.empty());
    received.erase(received.begin());
    ExpectSamples(AnnexBExpected(file, later), received, OutputForm::kAnnexB);
}

TEST_F(VideoFilterGraphTest, OutputPinProposesTheInputTypeThenTheOtherForm) {
    const Clip clip = LoadClip("main_idr");
    const Bytes record = FfmpegRecordByOurRule(clip.ffmpegHev1);
    std::vector<Bytes> recordUnits;
    for (const Bytes& u : RecordUnits(clip.ffmpegHvc1))
        recordUnits.push_back(WithoutTrailingZeros(u));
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

// The abort of the deferred errors: EC_ERRORABORT with the failure, end of stream
// downstream, and every later sample refused until the filter stops.
class VideoFilterAbortTest : public VideoFilterFlushTest {
protected:
    static constexpr size_t kInputSampleBytes = 2000;
    // The output buffer's floor when the format names a picture size, larger than twice
    // a 24-bit picture of 2 x 2 and than 4/3 of kInputSampleBytes.
    static constexpr size_t kOutputBufferBytes = 1 << 20;
    // main_idr's pictures 0 to 7 as they are; picture 8 grown past the output buffer.
    static constexpr size_t kPicturesThatFit = 8;

    // ffmpeg's access units 0 to `last` as one Annex B stream, picture kPicturesThatFit's
    // last unit grown past the output buffer by bytes that hold no start code.
    static Bytes StreamWithAPictureTooLarge(const h265s::File& hev1, size_t last) {
        const std::vector<SampleSpec> units = AccessUnits(hev1);
        Bytes stream;
        for (size_t i = 0; i <= last && i < units.size(); ++i) {
            stream.insert(stream.end(), units[i].bytes.begin(), units[i].bytes.end());
            if (i == kPicturesThatFit)
                stream.insert(stream.end(), kOutputBufferBytes, 0xAA);
        }
        return stream;
    }

    // A sample of `bytes` from `allocator` to the filter's input pin; its answer.
    static HRESULT Offer(IMemInputPin* in, IMemAllocator* allocator, const Bytes& bytes) {
        VtComPtr<IMediaSample> sample;
        HRESULT hr = allocator->GetBuffer(sample.Out(), nullptr, nullptr, 0);
        if (FAILED(hr))
            return hr;
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        if (static_cast<LONG>(bytes.size()) > sample->GetSize())
            return E_OUTOFMEMORY;
        std::memcpy(data, bytes.data(), bytes.size());
        sample->SetActualDataLength(static_cast<LONG>(bytes.size()));
        return in->Receive(sample.Get());
    }
    // `stream` as Annex B of a 2 x 2 picture in samples of kInputSampleBytes, run until
    // the graph aborts.
    void RunSmallPictureUntilAbort(const Clip& clip, const Bytes& stream,
                                   std::vector<SampleSpec>* samples) {
        *samples = Chunks(stream, kInputSampleBytes);
        CMediaType input = AnnexBType(clip);
        SetPictureSize(&input, 2, 2);
        Connect(input, MEDIASUBTYPE_hev1, *samples);
        ASSERT_TRUE(SUCCEEDED(m_control->Run()));
        ASSERT_NO_FATAL_FAILURE(ExpectAbortWith(E_UNEXPECTED));
    }
    void ExpectAbortWith(HRESULT failure) {
        LONG_PTR param = 0;
        ASSERT_TRUE(WaitForCode(EC_ERRORABORT, &param));
        EXPECT_EQ(failure, static_cast<HRESULT>(param));
        EXPECT_TRUE(m_sink->GotEndOfStream());
    }
};

// Picture 8 in the middle of the stream.
TEST_F(VideoFilterAbortTest, AUnitLongerThanTheOutputBufferAbortsTheGraph) {
    const Clip clip = LoadClip("main_idr");
    const h265s::File hev1 = LoadSampleFile("main_idr", ".hev1.h265s");
    std::vector<ExpectedSample> expected = Hev1Expected(hev1);
    ASSERT_GT(expected.size(), kPicturesThatFit + 1);
    expected.resize(kPicturesThatFit);
    std::vector<SampleSpec> samples;
    ASSERT_NO_FATAL_FAILURE(
        RunSmallPictureUntilAbort(clip, StreamWithAPictureTooLarge(hev1, SIZE_MAX), &samples));
    const DWORD started = GetTickCount();
    while (m_source->Pin()->m_lastResult == S_OK && GetTickCount() - started < kFirstSampleWaitMs)
        Sleep(5);
    EXPECT_EQ(E_UNEXPECTED, m_source->Pin()->m_lastResult.load());
    ExpectSamples(expected, m_sink->Received(), OutputForm::kLengthPrefixed);

    VtComPtr<IMemInputPin> in;
    ASSERT_EQ(S_OK, FilterIn()->QueryInterface(IID_IMemInputPin, in.OutVoid()));
    EXPECT_EQ(VFW_E_RUNTIME_ERROR, Offer(in.Get(), m_source->Pin()->Allocator(), samples[0].bytes));
    EXPECT_EQ(VFW_E_RUNTIME_ERROR, FilterIn()->EndOfStream());
    ASSERT_TRUE(SUCCEEDED(m_control->Stop()));
    // Stopped and started again, the filter takes samples.
    ASSERT_NO_FATAL_FAILURE(PauseWithAnIdleSource(&in));
    EXPECT_EQ(S_OK, Offer(in.Get(), m_source->Pin()->Allocator(), samples[0].bytes));
}

// The source's buffers hold 200 bytes and the output's the floor; a sample from a larger
// buffer of another allocator cannot be copied.
TEST_F(VideoFilterAbortTest, PassThroughOfASampleLongerThanTheOutputBufferAbortsTheGraph) {
    constexpr LONG kBufferBytes = 200;
    const Clip clip = LoadClip("main_idr");
    CMediaType input = AnnexBType(clip);
    SetPictureSize(&input, 2, 2);
    Connect(input, MEDIASUBTYPE_h265, {Chunk(clip.stream, 0, kBufferBytes)});
    VtComPtr<IMemAllocator> larger;
    ASSERT_EQ(S_OK, CMemAllocator::Create(larger.Out()));
    ALLOCATOR_PROPERTIES want = {1, 2 * static_cast<LONG>(kOutputBufferBytes), 1, 0};
    ALLOCATOR_PROPERTIES got = {};
    ASSERT_EQ(S_OK, larger->SetProperties(&want, &got));
    ASSERT_EQ(S_OK, larger->Commit());
    VtComPtr<IMemInputPin> in;
    ASSERT_NO_FATAL_FAILURE(PauseWithAnIdleSource(&in));
    const Bytes fits(clip.stream.begin(), clip.stream.begin() + kBufferBytes);
    Bytes tooLong;  // pass-through copies whatever the bytes are
    while (tooLong.size() <= kOutputBufferBytes)
        tooLong.insert(tooLong.end(), clip.stream.begin(), clip.stream.end());
    tooLong.resize(kOutputBufferBytes + 1);
    EXPECT_EQ(S_OK, Offer(in.Get(), larger.Get(), fits));
    EXPECT_EQ(E_UNEXPECTED, Offer(in.Get(), larger.Get(), tooLong));
    ASSERT_NO_FATAL_FAILURE(ExpectAbortWith(E_UNEXPECTED));
    EXPECT_EQ(VFW_E_RUNTIME_ERROR, Offer(in.Get(), larger.Get(), fits));
    const std::vector<ReceivedSample> received = m_sink->Received();
    ASSERT_EQ(1u, received.size());
    EXPECT_EQ(fits, received[0].bytes);
    larger->Decommit();
}

// The same picture 8 as the last of the stream: it goes out at end of stream, and the
// abort answers the upstream filter's end of stream.
TEST_F(VideoFilterAbortTest, ALastPictureLongerThanTheOutputBufferAbortsAtEndOfStream) {
    const Clip clip = LoadClip("main_idr");
    const h265s::File hev1 = LoadSampleFile("main_idr", ".hev1.h265s");
    std::vector<ExpectedSample> expected = Hev1Expected(hev1);
    ASSERT_GT(expected.size(), kPicturesThatFit);
    expected.resize(kPicturesThatFit);
    std::vector<SampleSpec> samples;
    ASSERT_NO_FATAL_FAILURE(RunSmallPictureUntilAbort(
        clip, StreamWithAPictureTooLarge(hev1, kPicturesThatFit), &samples));
    const DWORD started = GetTickCount();
    while (!m_source->Pin()->m_sentEndOfStream && GetTickCount() - started < kFirstSampleWaitMs)
        Sleep(5);
    EXPECT_EQ(static_cast<int>(samples.size()), m_source->Pin()->m_delivered.load());
    EXPECT_EQ(E_UNEXPECTED, m_source->Pin()->m_lastResult.load());
    ExpectSamples(expected, m_sink->Received(), OutputForm::kLengthPrefixed);
    EXPECT_EQ(VFW_E_RUNTIME_ERROR, FilterIn()->EndOfStream());
}
