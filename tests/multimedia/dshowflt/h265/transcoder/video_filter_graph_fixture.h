// CVideoFilter in Wine's filter graph: test source -> the filter -> test sink, with the
// committed clips, and what the sink should receive, taken from ffmpeg's sample files.
#pragma once

#include "multimedia/dshowflt/h265/transcoder/video_filter.h"

#include <string>
#include <vector>

#include "graph_fixture.h"
#include "h265s/h265s_file.h"
#include "multimedia/dshowflt/h265/transcoder/h265_subtypes.h"
#include "filter_test_support.h"

namespace transcoder_test {

// Small enough that most pictures span several samples and start codes get cut.
constexpr size_t kChunkBytes = 1000;
constexpr DWORD kFirstSampleWaitMs = 10000;

SampleSpec Chunk(const Bytes& stream, size_t at, size_t n);
// The stream cut into samples of `bytes` without times or flags.
std::vector<SampleSpec> Chunks(const Bytes& stream, size_t bytes = kChunkBytes);
// A sample file's samples with their flags and times.
std::vector<SampleSpec> FileSamples(const h265s::File& file);
size_t LargestSample(const std::vector<SampleSpec>& samples);
// ffmpeg's hev1 samples as Annex B, one access unit to a sample without times or flags:
// what a parser upstream would send.
std::vector<SampleSpec> AccessUnits(const h265s::File& hev1);

Bytes WithoutTrailingZeros(Bytes unit);
// The units of a sample with 4-byte lengths, each without trailing zero bytes.
std::vector<Bytes> SampleUnits(const Bytes& sample);

// <clip><suffix> read whole; a failure is a test failure.
h265s::File LoadSampleFile(const std::string& clip, const char* suffix);
// The units of a bare record's arrays, in order, as the record holds them.
std::vector<Bytes> RecordUnits(const Bytes& record);

// An Annex B type with the clip's leading VPS, SPS and PPS as codec data.
CMediaType AnnexBType(const Clip& clip);
// hvc1 types with the record bare and in an hvcC box.
CMediaType RecordType(const Bytes& record);
CMediaType BoxedRecordType(const Bytes& record);
// The picture size in a VIDEOINFOHEADER type's bitmap header.
void SetPictureSize(CMediaType* mt, LONG width, LONG height);

// The filter's pin of that direction, the index-th of them (0: the first); null when
// there is none.
VtComPtr<IPin> PinOf(IBaseFilter* filter, PIN_DIRECTION direction, int index = 0);

// One sample the sink should receive.
struct ExpectedSample {
    Bytes bytes;
    bool sync;
    REFERENCE_TIME start;
    REFERENCE_TIME stop;
};

// ffmpeg's hev1 samples: one picture each, as the filter makes them from the clip's
// Annex B stream. The zero_byte of a four-byte start code that ffmpeg's parser leaves at
// the end of a picture's last unit belongs to the byte stream, not the unit (H.265 B.2),
// and is left out. The stream carries no times, so pictures are kFrameTime apart from 0,
// the format's frame duration.
std::vector<ExpectedSample> Hev1Expected(const h265s::File& hev1);

// The samples of an hvc1 file from `first` on, each unit behind a four-byte start code,
// when they are fed to the filter in that order: the record's parameter sets lead the
// first of them and every sync sample that does not carry a VPS, an SPS and a PPS of its
// own. Units without trailing zero bytes; the times and sync points of the file.
std::vector<ExpectedSample> AnnexBExpected(const h265s::File& hvc1, size_t first);

// How the delivered bytes are held against the expected ones.
enum class OutputForm {
    kLengthPrefixed,  // byte for byte
    kAnnexB,          // unit for unit, each behind 00 00 00 01 (trailing zeros aside)
};

// Every received sample, in order: bytes, sync point, times, and never a discontinuity.
void ExpectSamples(const std::vector<ExpectedSample>& expected,
                   const std::vector<ReceivedSample>& got, OutputForm form);

class VideoFilterGraphTest : public GraphTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // The filter under test, with one reference for the caller.
    virtual HRESULT CreateFilter(IBaseFilter** out);
    IPin* FilterIn() { return m_filter->GetPin(0); }
    IPin* FilterOut() { return m_filter->GetPin(1); }
    // source (input) -> filter -> sink (taking `output` only).
    void Connect(const CMediaType& input, const GUID& output,
                 const std::vector<SampleSpec>& samples);
    void DisconnectAll();

    CVideoFilter* m_filter = nullptr;
    VtComPtr<IBaseFilter> m_filterRef;
};

}  // namespace transcoder_test
