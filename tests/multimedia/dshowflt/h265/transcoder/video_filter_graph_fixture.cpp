/*
 * Turns ffmpeg's sample files and raw Annex B clips into the input samples, media types and
 * expected output that the filter tests share, and wires a test source, the filter and a test sink
 * into a graph. Test data and expectations come from the same file, split into units, trimmed of
 * trailing zeros and joined again in the other form, so the filter's output can be compared byte
 * by byte. A test connects the pins, runs the graph and compares what the sink received. Checks in
 * the helpers that return a value are non-fatal, so a failed load is reported and the test carries
 * on.
 */
#include "video_filter_graph_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/length_prefixed_units.h"
#include "common/test_files.h"
#include "hevc/nal/nal_unit_type.h"
#include "multimedia/dshowflt/h265/transcoder/filter_factory.h"

namespace transcoder_test {

namespace {

// The type is the six bits below the top bit of the first byte: 0x42 >> 1 is 33, an SPS. An empty
// unit gives 64, one more than six bits can hold, so it matches no real type.
unsigned UnitType(const Bytes& unit) {
    return unit.empty() ? 64 : (unit[0] >> 1) & 0x3F;  // H.265 7.3.1.2
}

// True only when all three kinds are present; a sample with just some of them counts as having
// none.
bool CarriesParameterSets(const std::vector<Bytes>& units) {
    bool vps = false, sps = false, pps = false;
    for (const Bytes& u : units) {
        vps |= UnitType(u) == H265Nalu::VPS_NUT;
        sps |= UnitType(u) == H265Nalu::SPS_NUT;
        pps |= UnitType(u) == H265Nalu::PPS_NUT;
    }
    return vps && sps && pps;
}

Bytes LengthPrefixed(const std::vector<Bytes>& units) {
    Bytes out;
    for (const Bytes& u : units) {
        const Bytes length = Be32(static_cast<uint32_t>(u.size()));
        out.insert(out.end(), length.begin(), length.end());
        out.insert(out.end(), u.begin(), u.end());
    }
    return out;
}

// Annex B bytes with every unit behind 00 00 00 01 and no trailing zero bytes.
Bytes NormalizedAnnexB(const Bytes& stream) {
    return AnnexB(SplitAnnexB(stream));
}

}  // namespace

// The range must lie inside the stream: at + n is not checked here.
SampleSpec Chunk(const Bytes& stream, size_t at, size_t n) {
    SampleSpec s = {};
    s.bytes.assign(stream.begin() + static_cast<long>(at),
                   stream.begin() + static_cast<long>(at + n));
    return s;
}

// The last piece holds what is left: 1200 bytes in pieces of 500 give 500, 500 and 200. A piece
// size of zero would never end the loop.
std::vector<SampleSpec> Chunks(const Bytes& stream, size_t bytes) {
    std::vector<SampleSpec> samples;
    for (size_t at = 0; at < stream.size(); at += bytes) {
        samples.push_back(Chunk(stream, at, std::min(bytes, stream.size() - at)));
    }
    return samples;
}

std::vector<SampleSpec> FileSamples(const h265s::File& file) {
    std::vector<SampleSpec> samples;
    for (const h265s::Sample& s : file.samples) {
        SampleSpec spec = {};
        spec.bytes = s.data;
        // One flag in the file covers both times, so a sample has start and stop or neither.
        spec.hasTime = spec.hasStop = (s.flags & h265s::kFlagTimesValid) != 0;
        spec.start = s.start;
        spec.stop = s.stop;
        spec.sync = (s.flags & h265s::kFlagSyncPoint) != 0;
        spec.discontinuity = (s.flags & h265s::kFlagDiscontinuity) != 0;
        samples.push_back(spec);
    }
    return samples;
}

size_t LargestSample(const std::vector<SampleSpec>& samples) {
    size_t n = 0;
    for (const SampleSpec& s : samples)
        n = std::max(n, s.bytes.size());
    return n;
}

// Only the bytes are filled in; the file's times and flags are dropped, which is why Hev1Expected
// counts its times from the sample index.
std::vector<SampleSpec> AccessUnits(const h265s::File& hev1) {
    std::vector<SampleSpec> samples;
    for (const h265s::Sample& s : hev1.samples) {
        SampleSpec spec = {};
        spec.bytes = AnnexB(SampleUnits(s.data));
        samples.push_back(spec);
    }
    return samples;
}

// A NAL unit cannot end in a zero byte, so zeros at its end are padding and not part of the unit.
// Both sides of a comparison need the same trimming.
Bytes WithoutTrailingZeros(Bytes unit) {
    while (!unit.empty() && unit.back() == 0)
        unit.pop_back();
    return unit;
}

std::vector<Bytes> SampleUnits(const Bytes& sample) {
    std::vector<vt_test::LengthPrefixedUnit> spans;
    EXPECT_TRUE(vt_test::SplitLengthPrefixed(sample, 4, &spans)) << "a sample of ffmpeg's file";
    std::vector<Bytes> units;
    for (const vt_test::LengthPrefixedUnit& u : spans) {
        units.push_back(
            WithoutTrailingZeros(Bytes(sample.begin() + static_cast<long>(u.offset),
                                       sample.begin() + static_cast<long>(u.offset + u.size))));
    }
    return units;
}

h265s::File LoadSampleFile(const std::string& clip, const char* suffix) {
    h265s::File file;
    std::string error;
    EXPECT_TRUE(h265s::ReadSampleFile(vt_test::ClipPath(clip, suffix), &file, &error))
        << clip << suffix << ": " << error;
    return file;
}

// Units keep the record's order and their exact bytes, because the buffer size test adds up their
// sizes; AnnexBExpected trims them itself.
std::vector<Bytes> RecordUnits(const Bytes& record) {
    HvcCRecord parsed;
    std::string error;
    EXPECT_TRUE(ReadHvcCRecord(record, &parsed, &error)) << error;
    std::vector<Bytes> units;
    for (const HvcCArray& a : parsed.arrays) {
        for (const Bytes& u : a.units)
            units.push_back(u);
    }
    return units;
}

CMediaType AnnexBType(const Clip& clip) {
    CMediaType mt;
    SetMediaType(
        &mt, MEDIASUBTYPE_h265, FORMAT_VideoInfo,
        MakeFormatBlock(Layout::kVideoInfo,
                        AnnexB(LeadingUnits(clip.stream, {H265Nalu::VPS_NUT, H265Nalu::SPS_NUT,
                                                          H265Nalu::PPS_NUT})),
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

// Overwrites biWidth at byte 52 and biHeight at byte 56 of the type's own format block. The 88
// bytes required are the 48 before bmiHeader and its 40.
void SetPictureSize(CMediaType* mt, LONG width, LONG height) {
    constexpr size_t kBiWidthOffset = 48 + 4;  // VIDEOINFOHEADER: bmiHeader at 48
    constexpr size_t kBiHeightOffset = 48 + 8;
    ASSERT_TRUE(mt->formattype == FORMAT_VideoInfo && mt->cbFormat >= 88);
    std::memcpy(mt->pbFormat + kBiWidthOffset, &width, sizeof(width));
    std::memcpy(mt->pbFormat + kBiHeightOffset, &height, sizeof(height));
}

VtComPtr<IPin> PinOf(IBaseFilter* filter, PIN_DIRECTION direction, int index) {
    VtComPtr<IEnumPins> pins;
    VtComPtr<IPin> found;
    if (FAILED(filter->EnumPins(pins.Out())))
        return found;
    IPin* raw = nullptr;
    while (!found && pins->Next(1, &raw, nullptr) == S_OK) {
        VtComPtr<IPin> pin;
        // Next hands over a reference, which pin takes and releases on each turn.
        pin.Attach(raw);
        PIN_DIRECTION d;
        // The index counts only pins of the wanted direction, since it is decremented last: with
        // index 1, the first match lowers it to 0 and the second is returned.
        if (SUCCEEDED(pin->QueryDirection(&d)) && d == direction && index-- == 0)
            found = pin;
    }
    return found;
}

std::vector<ExpectedSample> Hev1Expected(const h265s::File& hev1) {
    std::vector<ExpectedSample> expected;
    for (size_t i = 0; i < hev1.samples.size(); ++i) {
        const h265s::Sample& s = hev1.samples[i];
        const REFERENCE_TIME start = static_cast<REFERENCE_TIME>(i) * kFrameTime;
        expected.push_back({LengthPrefixed(SampleUnits(s.data)),
                            (s.flags & h265s::kFlagSyncPoint) != 0, start, start + kFrameTime});
    }
    return expected;
}

std::vector<ExpectedSample> AnnexBExpected(const h265s::File& hvc1, size_t first) {
    std::vector<Bytes> sets;
    for (const Bytes& u : RecordUnits(hvc1.hvcc))
        sets.push_back(WithoutTrailingZeros(u));
    std::vector<ExpectedSample> expected;
    for (size_t i = first; i < hvc1.samples.size(); ++i) {
        const h265s::Sample& s = hvc1.samples[i];
        EXPECT_TRUE(s.flags & h265s::kFlagTimesValid) << "ffmpeg's samples all have times";
        const bool sync = (s.flags & h265s::kFlagSyncPoint) != 0;
        const std::vector<Bytes> own = SampleUnits(s.data);
        std::vector<Bytes> units;
        // The record's sets go in front of the first delivered sample, even one that is no sync
        // point, and of every later sync sample, unless the sample carries all three kinds itself.
        if ((i == first || sync) && !CarriesParameterSets(own))
            units = sets;
        units.insert(units.end(), own.begin(), own.end());
        expected.push_back({AnnexB(units), sync, s.start, s.stop});
    }
    return expected;
}

void ExpectSamples(const std::vector<ExpectedSample>& expected,
                   const std::vector<ReceivedSample>& got, OutputForm form) {
    ASSERT_EQ(expected.size(), got.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE("sample " + std::to_string(i));
        if (form == OutputForm::kAnnexB) {
            // Checked on the raw bytes, because normalizing would hide a first start code of three
            // bytes.
            const Bytes startCode = {0, 0, 0, 1};
            EXPECT_TRUE(got[i].bytes.size() >= 4 &&
                        std::equal(startCode.begin(), startCode.end(), got[i].bytes.begin()));
            EXPECT_EQ(expected[i].bytes, NormalizedAnnexB(got[i].bytes));
        } else {
            EXPECT_EQ(expected[i].bytes, got[i].bytes);
        }
        EXPECT_EQ(expected[i].sync, got[i].sync);
        // No output sample may be marked as a discontinuity, whatever flags the input had.
        EXPECT_FALSE(got[i].discontinuity);
        ASSERT_TRUE(SUCCEEDED(got[i].timeResult));
        EXPECT_EQ(expected[i].start, got[i].start);
        EXPECT_EQ(expected[i].stop, got[i].stop);
    }
}

void VideoFilterGraphTest::SetUp() {
    GraphTest::SetUp();
    ASSERT_EQ(S_OK, CreateFilter(m_filterRef.Out()));
    m_filter = static_cast<CVideoFilter*>(m_filterRef.Get());
    ASSERT_EQ(S_OK, m_graph->AddFilter(m_filterRef.Get(), L"Vorn H265 Transcoder"));
}

HRESULT VideoFilterGraphTest::CreateFilter(IBaseFilter** out) {
    return CreateH265TranscoderFilter(out);
}

// Runs even when SetUp failed part way, hence the test of m_control. The graph stops before the
// filter reference is dropped.
void VideoFilterGraphTest::TearDown() {
    if (m_control)
        m_control->Stop();
    m_filterRef.Reset();
    GraphTest::TearDown();
}

// The source's buffer size and the sink's subtype are set first because connecting negotiates
// both. The input connects before the output, whose buffers are sized from the input's allocator.
// With no type given for the output, the sink's one accepted subtype picks the direction of
// transcoding.
void VideoFilterGraphTest::Connect(const CMediaType& input, const GUID& output,
                                   const std::vector<SampleSpec>& samples) {
    m_source->Pin()->m_types = {input};
    m_source->Pin()->m_samples = samples;
    m_source->Pin()->m_cbBuffer = static_cast<LONG>(LargestSample(samples));
    m_sink->Pin()->m_accepted = {output};
    ASSERT_EQ(S_OK, m_graph->ConnectDirect(SourceOut(), FilterIn(), &input));
    ASSERT_EQ(S_OK, m_graph->ConnectDirect(FilterOut(), SinkIn(), nullptr));
}

// Disconnect on the graph breaks only the pin it is given, so both ends of each connection are
// named. Results are ignored, so pins that never connected do no harm.
void VideoFilterGraphTest::DisconnectAll() {
    m_graph->Disconnect(SourceOut());
    m_graph->Disconnect(FilterIn());
    m_graph->Disconnect(FilterOut());
    m_graph->Disconnect(SinkIn());
}

}  // namespace transcoder_test
