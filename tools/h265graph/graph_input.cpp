#include "h265graph/graph_input.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "streams/chunk_plan.h"
#include "streams/sample_check.h"
#include "streams/stream_record.h"
#include "h265s/h265s_file.h"
#include "hevc/scan/mini_parser_h265.h"
#include "multimedia/dshowflt/h265/transcoder/h265_subtypes.h"
#include "platform/dshow_guids.h"

namespace {

// What a VIDEOINFOHEADER's bitmap header counts before the codec data.
constexpr DWORD kBitmapHeaderBytes = sizeof(BITMAPINFOHEADER);
// The source's buffers are sized before the graph runs: for an Annex B file of unknown
// size (a pipe) the pieces a fixed plan asks for are capped here.
constexpr size_t kMaxUnsizedPiece = size_t{1} << 24;

constexpr double kUnitsPerSecond = 1e7;  // REFERENCE_TIME

// The picture size and frame rate from Annex B parameter sets, when they give them: a
// downstream filter sizes its buffers from the format block's picture.
bool ReadStreamInfo(const std::vector<uint8_t>& parameterSets, StreamInfo* info) {
    std::unique_ptr<CMiniParserH265> parser(new (std::nothrow) CMiniParserH265());
    StreamInfo read;
    if (!parser || parameterSets.empty() ||
        parser->ParseParameterSets(&read, parameterSets.data(),
                                   static_cast<int>(parameterSets.size())) != 0) {
        return false;
    }
    *info = read;
    return true;
}

// MEDIATYPE_Video of `subtype` with a VIDEOINFOHEADER whose bitmap header carries the
// codec data behind it.
bool MakeVideoType(const GUID& subtype, DWORD fourcc, const BYTE* codecData, DWORD length,
                   const StreamInfo& info, CMediaType* mt) {
    mt->InitMediaType();
    mt->SetType(&MEDIATYPE_Video);
    mt->SetSubtype(&subtype);
    mt->SetFormatType(&FORMAT_VideoInfo);
    mt->SetTemporalCompression(TRUE);
    mt->SetVariableSize();
    BYTE* block = mt->AllocFormatBuffer(sizeof(VIDEOINFOHEADER) + length);
    if (!block)
        return false;
    // Only the header is cleared, as the copy at the end fills the `length` bytes behind it.
    // Fields not set below, such as biBitCount and biSizeImage, stay 0.
    std::memset(block, 0, sizeof(VIDEOINFOHEADER));
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(block);
    // The size takes in the codec data, which is how a reader of the type finds its length: a
    // 100-byte record gives 40 + 100 = 140, and 140 - 40 leads back to 100.
    vih->bmiHeader.biSize = kBitmapHeaderBytes + length;
    vih->bmiHeader.biCompression = fourcc;
    vih->bmiHeader.biPlanes = 1;
    vih->bmiHeader.biWidth = info.width;
    vih->bmiHeader.biHeight = info.height;
    vih->rcSource = {0, 0, info.width, info.height};
    vih->rcTarget = vih->rcSource;
    // An unknown rate leaves the frame time at 0 and avoids the division. At 25 frames a second
    // the result is 10000000 / 25 = 400000 units; fractions are cut off.
    if (info.frameRate > 0)
        vih->AvgTimePerFrame = static_cast<REFERENCE_TIME>(kUnitsPerSecond / info.frameRate);
    std::memcpy(block + sizeof(VIDEOINFOHEADER), codecData, length);
    return true;
}

}  // namespace

bool GraphInput::Load(const std::string& path, const ChunkPlan& plan, std::string* error) {
    path_ = path;
    firstPlan_ = plan;
    annexB_.reset(new (std::nothrow) toolfiles::InputFile());
    if (!annexB_) {
        *error = "out of memory";
        return false;
    }
    // One look at the head tells the forms apart; an Annex B stream keeps what was read,
    // so that a pipe loses nothing.
    std::vector<uint8_t> head;
    if (!annexB_->Open(path, error) || !annexB_->Peek(h265s::kFileHeaderBytes, &head, error))
        return false;
    regular_ = annexB_->Size() >= 0;
    sampleFile_ = h265s::HasMagic(head.data(), head.size());
    if (!sampleFile_)
        return LoadAnnexB(error);
    annexB_.reset();
    if (!regular_) {
        *error =
            "a sample file must be a regular file here: its sample headers are read before "
            "the graph is built, to size the buffers";
        return false;
    }
    return LoadSampleFile(error);
}

bool GraphInput::LoadAnnexB(std::string* error) {
    std::vector<uint8_t> lead;
    if (!annexB_->Peek(kMaxLeadBytes, &lead, error))
        return false;
    if (lead.empty()) {
        *error = "empty input";
        return false;
    }
    StreamDescription stream;
    if (!DescribeStream(lead, &stream, error))
        return false;
    if (!MakeVideoType(MEDIASUBTYPE_h265, kFourcc_h265, stream.parameterSets.data(),
                       static_cast<DWORD>(stream.parameterSets.size()), stream.info, &type)) {
        *error = "out of memory";
        return false;
    }
    // No piece is longer than the plan's largest or the whole file.
    int64_t size = annexB_->Size();
    size_t cap = size >= 0 ? static_cast<size_t>(size) : kMaxUnsizedPiece;
    size_t planLargest = firstPlan_.Largest();
    largestSample = planLargest < cap ? planLargest : cap;
    plan_ = firstPlan_;
    fresh_ = true;
    return true;
}

bool GraphInput::LoadSampleFile(std::string* error) {
    samples_.reset(new (std::nothrow) h265s::Reader());
    if (!samples_) {
        *error = "out of memory";
        return false;
    }
    if (!samples_->Open(path_, error))
        return false;
    const char* fourccText = samples_->fourcc();
    DWORD fourcc = VtFourcc(fourccText[0], fourccText[1], fourccText[2], fourccText[3]);
    if (fourcc != kFourcc_hvc1 && fourcc != kFourcc_hev1) {
        *error = "sample-entry FOURCC is neither hvc1 nor hev1";
        return false;
    }
    const std::vector<uint8_t>& hvcc = samples_->hvcc();
    std::vector<uint8_t> parameterSets;
    if (!ReadRecordParameterSets(hvcc, &parameterSets, error))
        return false;
    // The filter takes a record whose sets give no picture size (and sizes its buffers
    // without one), so the type then names none.
    StreamInfo info;
    ReadStreamInfo(parameterSets, &info);
    const GUID& subtype = fourcc == kFourcc_hvc1 ? MEDIASUBTYPE_hvc1 : MEDIASUBTYPE_hev1;
    if (!MakeVideoType(subtype, fourcc, hvcc.data(), static_cast<DWORD>(hvcc.size()), info,
                       &type)) {
        *error = "out of memory";
        return false;
    }
    // The sample headers alone, to size the source's buffers: the bytes are read only
    // when pushed.
    h265s::ReadResult r;
    uint32_t size = 0;
    while ((r = samples_->Next(&sample_, error, true, &size)) == h265s::ReadResult::kSample) {
        if (size > largestSample)
            largestSample = size;
    }
    if (r == h265s::ReadResult::kError)
        return false;
    if (samples_->index() == 0) {
        *error = "no samples";
        return false;
    }
    return Restart(error);
}

bool GraphInput::Restart(std::string* error) {
    malformed_ = 0;
    if (sampleFile_) {
        samples_.reset(new (std::nothrow) h265s::Reader());
        if (!samples_) {
            *error = "out of memory";
            return false;
        }
        return samples_->Open(path_, error);
    }
    if (fresh_)
        return true;  // the head read to describe the stream is still in front
    if (!regular_) {
        *error = path_ + ": not a regular file, so it cannot be read again";
        return false;
    }
    annexB_.reset(new (std::nothrow) toolfiles::InputFile());
    if (!annexB_) {
        *error = "out of memory";
        return false;
    }
    plan_ = firstPlan_;
    return annexB_->Open(path_, error);
}

bool GraphInput::Next(InputSample* sample, std::string* error) {
    error->clear();
    if (sampleFile_) {
        if (samples_->Next(&sample_, error) != h265s::ReadResult::kSample)
            return false;
        if (IsMalformedSample(sample_.data.data(), sample_.data.size()))
            ++malformed_;
        sample->flags = sample_.flags;
        sample->start = sample_.start;
        sample->stop = sample_.stop;
        sample->bytes.swap(sample_.data);
        return true;
    }
    fresh_ = false;
    if (!annexB_->ReadPiece(plan_.Next(), &sample->bytes, error))
        return false;
    sample->flags = 0;
    sample->start = 0;
    sample->stop = 0;
    return !sample->bytes.empty();
}
