#include "h265graph/graph_input.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "buffers/buffer.h"
#include "h265conv/chunk_plan.h"
#include "h265conv/stream_record.h"
#include "h265s/h265s_file.h"
#include "hevc/scan/mini_parser_h265.h"
#include "multimedia/dshowflt/h265/transcoder/h265_media_types.h"
#include "multimedia/dshowflt/h265/transcoder/h265_subtypes.h"
#include "platform/dshow_guids.h"

namespace {

// The harness holds a whole input in memory; test streams are far smaller.
constexpr long kMaxInputBytes = 512L << 20;
// What a VIDEOINFOHEADER's bitmap header counts before the codec data.
constexpr DWORD kBitmapHeaderBytes = sizeof(BITMAPINFOHEADER);

bool ReadWholeFile(const std::string& path, std::vector<BYTE>* bytes, std::string* error) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        *error = "cannot open " + path;
        return false;
    }
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    long size = ok ? std::ftell(f) : -1;
    ok = ok && size >= 0 && size <= kMaxInputBytes && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        bytes->resize(static_cast<size_t>(size));
        ok = std::fread(bytes->data(), 1, bytes->size(), f) == bytes->size();
    }
    std::fclose(f);
    if (!ok)
        *error = "cannot read " + path;
    return ok;
}

constexpr double kUnitsPerSecond = 1e7;  // REFERENCE_TIME

// The picture size and frame rate from Annex B parameter sets: a downstream filter sizes
// its buffers from the format block's picture.
bool ReadStreamInfo(const CBuffer& parameterSets, StreamInfo* info, std::string* error) {
    std::unique_ptr<CMiniParserH265> parser(new (std::nothrow) CMiniParserH265());
    if (!parser) {
        *error = "out of memory";
        return false;
    }
    if (parser->ParseParameterSets(info, parameterSets.m_pData,
                                   static_cast<int>(parameterSets.m_nSize)) != 0) {
        *error = "the parameter sets cannot be parsed";
        return false;
    }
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
    std::memset(block, 0, sizeof(VIDEOINFOHEADER));
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(block);
    vih->bmiHeader.biSize = kBitmapHeaderBytes + length;
    vih->bmiHeader.biCompression = fourcc;
    vih->bmiHeader.biPlanes = 1;
    vih->bmiHeader.biWidth = info.width;
    vih->bmiHeader.biHeight = info.height;
    vih->rcSource = {0, 0, info.width, info.height};
    vih->rcTarget = vih->rcSource;
    if (info.frameRate > 0)
        vih->AvgTimePerFrame = static_cast<REFERENCE_TIME>(kUnitsPerSecond / info.frameRate);
    std::memcpy(block + sizeof(VIDEOINFOHEADER), codecData, length);
    return true;
}

bool LoadAnnexB(const std::string& path, std::vector<BYTE> bytes, ChunkPlan* plan,
                GraphInput* input, std::string* error) {
    std::vector<uint8_t> record;
    std::vector<uint8_t> lead(bytes.begin(), bytes.begin() + std::min(bytes.size(), kMaxLeadBytes));
    if (!BuildStreamRecord(lead, &record, error))
        return false;
    CBuffer parameterSets;
    if (FAILED(HvcCToAnnexB(record.data(), static_cast<int>(record.size()), &parameterSets))) {
        *error = "the stream's parameter sets do not make a record";
        return false;
    }
    StreamInfo info;
    if (!ReadStreamInfo(parameterSets, &info, error))
        return false;
    if (!MakeVideoType(MEDIASUBTYPE_h265, kFourcc_h265, parameterSets.m_pData,
                       static_cast<DWORD>(parameterSets.m_nSize), info, &input->type)) {
        *error = "out of memory";
        return false;
    }
    for (size_t at = 0; at < bytes.size();) {
        size_t size = plan->Next();
        if (size > bytes.size() - at)
            size = bytes.size() - at;
        InputSample sample;
        sample.bytes.assign(bytes.begin() + at, bytes.begin() + at + size);
        input->samples.push_back(std::move(sample));
        if (size > input->largestSample)
            input->largestSample = size;
        at += size;
    }
    return true;
}

bool LoadSampleFile(const std::vector<BYTE>& bytes, GraphInput* input, std::string* error) {
    h265s::File file;
    if (!h265s::Parse(bytes.data(), bytes.size(), &file, error))
        return false;
    DWORD fourcc = VtFourcc(file.fourcc[0], file.fourcc[1], file.fourcc[2], file.fourcc[3]);
    if (fourcc != kFourcc_hvc1 && fourcc != kFourcc_hev1) {
        *error = "sample-entry FOURCC is neither hvc1 nor hev1";
        return false;
    }
    CBuffer parameterSets;
    if (file.hvcc.empty() ||
        FAILED(
            HvcCToAnnexB(file.hvcc.data(), static_cast<int>(file.hvcc.size()), &parameterSets))) {
        *error = "the hvcC record cannot be read";
        return false;
    }
    StreamInfo info;
    if (!ReadStreamInfo(parameterSets, &info, error))
        return false;
    const GUID& subtype = fourcc == kFourcc_hvc1 ? MEDIASUBTYPE_hvc1 : MEDIASUBTYPE_hev1;
    if (!MakeVideoType(subtype, fourcc, file.hvcc.data(), static_cast<DWORD>(file.hvcc.size()),
                       info, &input->type)) {
        *error = "out of memory";
        return false;
    }
    for (h265s::Sample& s : file.samples) {
        InputSample sample;
        sample.flags = s.flags;
        sample.start = s.start;
        sample.stop = s.stop;
        sample.bytes = std::move(s.data);
        if (sample.bytes.size() > input->largestSample)
            input->largestSample = sample.bytes.size();
        input->samples.push_back(std::move(sample));
    }
    return true;
}

}  // namespace

bool LoadGraphInput(const std::string& path, ChunkPlan* plan, GraphInput* input,
                    std::string* error) {
    std::vector<BYTE> bytes;
    if (!ReadWholeFile(path, &bytes, error))
        return false;
    if (h265s::HasMagic(bytes.data(), bytes.size()))
        return LoadSampleFile(bytes, input, error);
    return LoadAnnexB(path, std::move(bytes), plan, input, error);
}
