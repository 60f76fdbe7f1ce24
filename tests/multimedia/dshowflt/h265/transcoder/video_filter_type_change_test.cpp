// A type change in the middle of the stream, in Wine's filter graph: main_idr (176 x 144,
// 24 pictures), then main_320x240 (16 pictures) whose type comes with its first sample.
// ffmpeg decodes main_idr's stream followed by main_320x240's to the two clips' pictures
// (scripts/make-test-streams checks it when it makes them), so the output must be ffmpeg's
// own samples of the two clips one after the other, the second clip's parameter sets in
// front of its sync samples, and the new output type with the second clip's first sample.
// A new type that cannot be applied aborts the graph.
#include "video_filter_graph_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/length_prefixed_units.h"
#include "hevc/nal/nal_unit_type.h"

namespace {

using namespace transcoder_test;

const char kFirstClip[] = "main_idr";
const char kSecondClip[] = "main_320x240";
constexpr size_t kFirstClipPictures = 24;
constexpr LONG kSecondWidth = 320;
constexpr LONG kSecondHeight = 240;
// The second clip's times follow the first clip's.
constexpr REFERENCE_TIME kSecondClipOffset = kFirstClipPictures * kFrameTime;

// ffmpeg's samples without the VPS, SPS and PPS its stream copy keeps in them: the
// parameter sets are then in the record alone, as an MP4 demultiplexer usually gives them.
h265s::File WithSetsInTheRecordOnly(h265s::File file) {
    for (h265s::Sample& s : file.samples) {
        std::vector<vt_test::LengthPrefixedUnit> units;
        EXPECT_TRUE(vt_test::SplitLengthPrefixed(s.data, 4, &units));
        Bytes kept;
        for (const vt_test::LengthPrefixedUnit& u : units) {
            const unsigned type = u.Type(s.data);
            if (type >= H265Nalu::VPS_NUT && type <= H265Nalu::PPS_NUT)
                continue;
            kept.insert(kept.end(), s.data.begin() + static_cast<long>(u.offset - 4),
                        s.data.begin() + static_cast<long>(u.offset + u.size));
        }
        s.data = kept;
    }
    return file;
}

h265s::File Shifted(h265s::File file, REFERENCE_TIME by) {
    for (h265s::Sample& s : file.samples) {
        s.start += by;
        s.stop += by;
    }
    return file;
}

std::vector<ExpectedSample> Shifted(std::vector<ExpectedSample> samples, REFERENCE_TIME by) {
    for (ExpectedSample& s : samples) {
        s.start += by;
        s.stop += by;
    }
    return samples;
}

template <typename T>
std::vector<T> Joined(std::vector<T> first, const std::vector<T>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// `second` after `first`, its first sample bringing `type`.
std::vector<SampleSpec> ChangingTo(const CMediaType& type, const std::vector<SampleSpec>& first,
                                   std::vector<SampleSpec> second) {
    second.at(0).newType = type;
    return Joined(first, second);
}

CMediaType Sized(CMediaType mt) {
    SetPictureSize(&mt, kSecondWidth, kSecondHeight);
    return mt;
}

CMediaType Hev1RecordType(const Bytes& record) {
    CMediaType mt;
    SetMediaType(&mt, MEDIASUBTYPE_hev1, FORMAT_VideoInfo,
                 MakeFormatBlock(Layout::kVideoInfo, record, kFourcc_hev1));
    return mt;
}

// The samples of a sample file as they are, and as the pass-through delivers them.
std::vector<ExpectedSample> AsTheyAre(const h265s::File& file) {
    std::vector<ExpectedSample> expected;
    for (const h265s::Sample& s : file.samples)
        expected.push_back({s.data, (s.flags & h265s::kFlagSyncPoint) != 0, s.start, s.stop});
    return expected;
}

// ffmpeg's hev1 samples as Annex B access units with the file's times and sync points.
std::vector<SampleSpec> TimedAccessUnits(const h265s::File& hev1) {
    std::vector<SampleSpec> samples = AccessUnits(hev1);
    const std::vector<SampleSpec> timed = FileSamples(hev1);
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i].hasTime = samples[i].hasStop = timed[i].hasTime;
        samples[i].start = timed[i].start;
        samples[i].stop = timed[i].stop;
        samples[i].sync = timed[i].sync;
    }
    return samples;
}

// The picture size in a VIDEOINFOHEADER type's bitmap header.
void ExpectPictureSize(const CMediaType& mt, LONG width, LONG height) {
    ASSERT_TRUE(IsEqualGUID(FORMAT_VideoInfo, *mt.FormatType()));
    ASSERT_GE(mt.FormatLength(), 88u);
    const VIDEOINFOHEADER* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt.Format());
    EXPECT_EQ(width, vih->bmiHeader.biWidth);
    EXPECT_EQ(height, vih->bmiHeader.biHeight);
}

// What a new output type that comes with an output sample holds.
struct NewOutputType {
    GUID subtype;
    Bytes codecData;
    LONG width = kSecondWidth;
    LONG height = kSecondHeight;
};

// The output samples at these indexes, and no others, carry these types.
void ExpectNewTypes(const std::vector<std::pair<size_t, NewOutputType>>& want,
                    const std::vector<ReceivedSample>& got) {
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE("sample " + std::to_string(i));
        const auto wanted =
            std::find_if(want.begin(), want.end(), [i](const auto& w) { return w.first == i; });
        if (wanted == want.end()) {
            EXPECT_FALSE(got[i].newType);
            continue;
        }
        ASSERT_TRUE(got[i].newType);
        EXPECT_TRUE(IsEqualGUID(wanted->second.subtype, *got[i].newType->Subtype()));
        EXPECT_EQ(wanted->second.codecData, VideoInfoCodecData(*got[i].newType));
        ExpectPictureSize(*got[i].newType, wanted->second.width, wanted->second.height);
    }
    for (const auto& w : want)
        EXPECT_LT(w.first, got.size()) << "no sample " << w.first;
}

class VideoFilterTypeChangeTest : public VideoFilterGraphTest {
protected:
    void SetUp() override {
        VideoFilterGraphTest::SetUp();
        m_first = LoadClip(kFirstClip);
        m_second = LoadClip(kSecondClip);
        m_firstHvc1 = WithSetsInTheRecordOnly(LoadSampleFile(kFirstClip, ".hvc1.h265s"));
        m_secondHvc1 = Shifted(WithSetsInTheRecordOnly(LoadSampleFile(kSecondClip, ".hvc1.h265s")),
                               kSecondClipOffset);
        m_firstHev1 = LoadSampleFile(kFirstClip, ".hev1.h265s");
        m_secondHev1 = Shifted(LoadSampleFile(kSecondClip, ".hev1.h265s"), kSecondClipOffset);
        ASSERT_EQ(kFirstClipPictures, m_firstHev1.samples.size());
    }

    Clip m_first;
    Clip m_second;
    h265s::File m_firstHvc1;
    h265s::File m_secondHvc1;
    h265s::File m_firstHev1;
    h265s::File m_secondHev1;
};

TEST_F(VideoFilterTypeChangeTest, TheNewTypeIsAppliedFromItsSample) {
    struct Case {
        const char* name;
        CMediaType input;
        GUID output;
        std::vector<SampleSpec> samples;
        std::vector<ExpectedSample> expected;
        OutputForm form;
        std::optional<NewOutputType> newOutputType;  // none: not looked at
    };
    const CMediaType secondAnnexB = Sized(AnnexBType(m_second));
    const CMediaType secondHvc1 = Sized(RecordType(m_secondHvc1.hvcc));
    const CMediaType secondHev1 = Sized(Hev1RecordType(m_secondHev1.hvcc));
    const Case kCases[] = {
        {"Annex B to hev1: the output type's record is built from the new sets",
         AnnexBType(m_first), MEDIASUBTYPE_hev1,
         ChangingTo(secondAnnexB, Chunks(m_first.stream), Chunks(m_second.stream)),
         Joined(Hev1Expected(m_firstHev1), Shifted(Hev1Expected(m_secondHev1), kSecondClipOffset)),
         OutputForm::kLengthPrefixed,
         NewOutputType{MEDIASUBTYPE_hev1, FfmpegRecordByOurRule(m_second.ffmpegHev1)}},
        {"hvc1 to Annex B: the new record's sets lead the sync samples",
         RecordType(m_firstHvc1.hvcc), MEDIASUBTYPE_h265,
         ChangingTo(secondHvc1, FileSamples(m_firstHvc1), FileSamples(m_secondHvc1)),
         Joined(AnnexBExpected(m_firstHvc1, 0), AnnexBExpected(m_secondHvc1, 0)),
         OutputForm::kAnnexB, std::nullopt},
        {"pass-through: the type goes on with its sample", RecordType(m_firstHvc1.hvcc),
         MEDIASUBTYPE_hvc1,
         ChangingTo(secondHvc1, FileSamples(m_firstHvc1), FileSamples(m_secondHvc1)),
         Joined(AsTheyAre(m_firstHvc1), AsTheyAre(m_secondHvc1)), OutputForm::kLengthPrefixed,
         NewOutputType{MEDIASUBTYPE_hvc1, m_secondHvc1.hvcc}},
        // The new type has the output's carriage form: the stream passes through.
        {"Annex B to hev1, then hev1 samples", AnnexBType(m_first), MEDIASUBTYPE_hev1,
         ChangingTo(secondHev1, Chunks(m_first.stream), FileSamples(m_secondHev1)),
         Joined(Hev1Expected(m_firstHev1), AsTheyAre(m_secondHev1)), OutputForm::kLengthPrefixed,
         NewOutputType{MEDIASUBTYPE_hev1, m_secondHev1.hvcc}},
        // The new type has the other form: the stream is converted from there on.
        {"hvc1 passed through, then Annex B", RecordType(m_firstHvc1.hvcc), MEDIASUBTYPE_hvc1,
         ChangingTo(secondAnnexB, FileSamples(m_firstHvc1), TimedAccessUnits(m_secondHev1)),
         Joined(AsTheyAre(m_firstHvc1),
                [&] {
                    std::vector<ExpectedSample> converted = Hev1Expected(m_secondHev1);
                    for (size_t i = 0; i < converted.size(); ++i) {
                        converted[i].start = m_secondHev1.samples[i].start;
                        converted[i].stop = m_secondHev1.samples[i].stop;
                    }
                    return converted;
                }()),
         OutputForm::kLengthPrefixed,
         NewOutputType{MEDIASUBTYPE_hvc1, FfmpegRecordByOurRule(m_second.ffmpegHvc1)}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Connect(c.input, c.output, c.samples);
        RunToCompletion();
        EXPECT_EQ(S_OK, m_source->Pin()->m_lastResult.load());
        const std::vector<ReceivedSample> got = m_sink->Received();
        ExpectSamples(c.expected, got, c.form);
        if (c.newOutputType)
            ExpectNewTypes({{kFirstClipPictures, *c.newOutputType}}, got);
        DisconnectAll();
    }
}

// The second type's one picture is still held when the third type comes: it goes out
// with the second type, and the third goes with the picture after it.
TEST_F(VideoFilterTypeChangeTest, EachOfTwoChangesInARowGoesWithItsOwnPicture) {
    const std::vector<SampleSpec> first = AccessUnits(m_firstHev1);
    const std::vector<SampleSpec> second = AccessUnits(m_secondHev1);
    std::vector<SampleSpec> samples = ChangingTo(Sized(AnnexBType(m_second)), first, {second[0]});
    samples = ChangingTo(AnnexBType(m_first), samples, first);
    Connect(AnnexBType(m_first), MEDIASUBTYPE_hev1, samples);
    RunToCompletion();
    std::vector<ExpectedSample> expected = Hev1Expected(m_firstHev1);
    expected.push_back(Shifted(Hev1Expected(m_secondHev1), kSecondClipOffset)[0]);
    expected = Joined(expected, Shifted(Hev1Expected(m_firstHev1), kSecondClipOffset + kFrameTime));
    const std::vector<ReceivedSample> got = m_sink->Received();
    ExpectSamples(expected, got, OutputForm::kLengthPrefixed);
    ExpectNewTypes(
        {{kFirstClipPictures, {MEDIASUBTYPE_hev1, FfmpegRecordByOurRule(m_second.ffmpegHev1)}},
         {kFirstClipPictures + 1,
          {MEDIASUBTYPE_hev1, FfmpegRecordByOurRule(m_first.ffmpegHev1), kWidth, kHeight}}},
        got);
}

// The filter's input pin, fed by the test thread once the source has stopped.
HRESULT Offer(IPin* pin, IMemAllocator* allocator, const SampleSpec& spec) {
    VtComPtr<IMemInputPin> in;
    HRESULT hr = pin->QueryInterface(IID_IMemInputPin, in.OutVoid());
    VtComPtr<IMediaSample> sample;
    if (SUCCEEDED(hr))
        hr = allocator->GetBuffer(sample.Out(), nullptr, nullptr, 0);
    if (SUCCEEDED(hr))
        hr = WriteSampleSpec(sample.Get(), spec);
    return SUCCEEDED(hr) ? in->Receive(sample.Get()) : hr;
}

struct RefusalCase {
    const char* name;
    CMediaType input;
    GUID output;
    std::vector<SampleSpec> samples;
    // What the sink takes once connected: a new output type of another subtype is
    // refused.
    GUID sinkTakes;
    HRESULT received;  // the answer to the sample that brings the type
    HRESULT aborted;   // EC_ERRORABORT's code
    std::vector<ExpectedSample> expected;
    OutputForm form;
};

class VideoFilterTypeRefusalTest : public VideoFilterTypeChangeTest {
protected:
    void RunUntilAbort(const RefusalCase& c) {
        const size_t changeAt = static_cast<size_t>(
            std::find_if(c.samples.begin(), c.samples.end(),
                         [](const SampleSpec& s) { return s.newType.has_value(); }) -
            c.samples.begin());
        ASSERT_LT(changeAt + 1, c.samples.size());
        Connect(c.input, c.output, c.samples);
        m_sink->Pin()->m_accepted = {c.sinkTakes};
        ASSERT_TRUE(SUCCEEDED(m_control->Run()));
        LONG_PTR param = 0;
        ASSERT_TRUE(WaitForCode(EC_ERRORABORT, &param));
        EXPECT_EQ(c.aborted, static_cast<HRESULT>(param));
        const DWORD started = GetTickCount();
        while (m_source->Pin()->m_lastResult == S_OK &&
               GetTickCount() - started < kFirstSampleWaitMs) {
            Sleep(5);
        }
        EXPECT_EQ(c.received, m_source->Pin()->m_lastResult.load());
        EXPECT_EQ(static_cast<int>(changeAt), m_source->Pin()->m_delivered.load());
        EXPECT_TRUE(m_sink->GotEndOfStream());
        ExpectSamples(c.expected, m_sink->Received(), c.form);
        // Nothing more is taken until the graph stops.
        EXPECT_EQ(VFW_E_RUNTIME_ERROR,
                  Offer(FilterIn(), m_source->Pin()->Allocator(), c.samples[changeAt + 1]));
        EXPECT_EQ(VFW_E_RUNTIME_ERROR, FilterIn()->EndOfStream());
    }
};

TEST_F(VideoFilterTypeRefusalTest, ATypeThatCannotBeAppliedAbortsTheGraph) {
    Bytes twoByteLengths = m_secondHvc1.hvcc;
    twoByteLengths.at(21) = static_cast<uint8_t>((twoByteLengths.at(21) & ~3u) | 1);
    CMediaType noCodecData;
    SetMediaType(&noCodecData, MEDIASUBTYPE_h265, FORMAT_VideoInfo,
                 MakeFormatBlock(Layout::kVideoInfo, Bytes(), kFourcc_h265));
    const RefusalCase kCases[] = {
        // Refused by the input pin's own check of the type.
        {"a record of 2-byte NAL lengths, which the filter cannot read",
         RecordType(m_firstHvc1.hvcc), MEDIASUBTYPE_h265,
         ChangingTo(Sized(RecordType(twoByteLengths)), FileSamples(m_firstHvc1),
                    FileSamples(m_secondHvc1)),
         MEDIASUBTYPE_h265, VFW_E_INVALIDMEDIATYPE, VFW_E_TYPE_NOT_ACCEPTED,
         AnnexBExpected(m_firstHvc1, 0), OutputForm::kAnnexB},
        // The first clip's last picture, which the transcoder holds until the next one
        // begins, still goes out.
        {"a new hev1 output type that downstream refuses", AnnexBType(m_first), MEDIASUBTYPE_hev1,
         ChangingTo(Sized(AnnexBType(m_second)), Chunks(m_first.stream), Chunks(m_second.stream)),
         MEDIASUBTYPE_h265, VFW_E_TYPE_NOT_ACCEPTED, VFW_E_TYPE_NOT_ACCEPTED,
         Hev1Expected(m_firstHev1), OutputForm::kLengthPrefixed},
        {"Annex B without parameter sets, from which no hev1 record can be built",
         AnnexBType(m_first), MEDIASUBTYPE_hev1,
         ChangingTo(noCodecData, Chunks(m_first.stream), Chunks(m_second.stream)),
         MEDIASUBTYPE_hev1, VFW_E_INVALID_MEDIA_TYPE, VFW_E_INVALID_MEDIA_TYPE,
         Hev1Expected(m_firstHev1), OutputForm::kLengthPrefixed},
        {"a pass-through type that downstream refuses", RecordType(m_firstHvc1.hvcc),
         MEDIASUBTYPE_hvc1,
         ChangingTo(Sized(RecordType(m_secondHvc1.hvcc)), FileSamples(m_firstHvc1),
                    FileSamples(m_secondHvc1)),
         MEDIASUBTYPE_h265, VFW_E_TYPE_NOT_ACCEPTED, VFW_E_TYPE_NOT_ACCEPTED,
         AsTheyAre(m_firstHvc1), OutputForm::kLengthPrefixed},
    };
    for (const RefusalCase& c : kCases) {
        SCOPED_TRACE(c.name);
        RunUntilAbort(c);
        EXPECT_EQ(S_OK, m_control->Stop());
        DisconnectAll();
    }
}

}  // namespace
