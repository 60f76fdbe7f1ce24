#include <cstdio>
#include <memory>
#include <new>

#include "h265conv/commands.h"
#include "h265conv/sinks.h"
#include "hevc/transcode/h265_box_to_nalu.h"
#include "hevc/config/hvcc_info.h"

int RunToAnnexB(const std::string& in, const std::string& out) {
    h265s::File file;
    std::string error;
    if (!h265s::ReadSampleFile(in, &file, &error))
        return Fail(error);

    HvcCInfo info;
    if (!file.hvcc.empty()) {
        HRESULT hr = info.ParseHvcC(file.hvcc.data(), file.hvcc.data() + file.hvcc.size());
        if (FAILED(hr))
            return Fail(in + ": unreadable hvcC record");
        // The transcoder reads 4-byte length fields only.
        if (info.nalLengthSize != 4) {
            return Fail(in + ": NAL length size " + std::to_string(info.nalLengthSize) +
                        " (only 4 is supported)");
        }
    }

    std::FILE* output = std::fopen(out.c_str(), "wb");
    if (!output)
        return Fail("cannot create " + out);
    AnnexBFileSink sink(output);
    CH265BoxToNaluTranscoder transcoder;
    transcoder.Init(&sink, 0);
    transcoder.SetSequenceHeader(info.parameterSets.m_pData, info.parameterSets.m_nSize);

    // Counted from the transcoder's answers, not from the output: an empty sample gives no
    // output and is no fault.
    size_t malformed = 0;
    for (const h265s::Sample& sample : file.samples) {
        cMediaSampleContainer props;
        bool sync = (sample.flags & h265s::kFlagSyncPoint) != 0;
        if (sync)
            props.m_dwFlags |= SAMPLE_FLAG_SYNCPOINT;
        if (sample.flags & h265s::kFlagDiscontinuity)
            props.m_dwFlags |= SAMPLE_FLAG_DISCONTINUITY;
        if (sample.flags & h265s::kFlagTimesValid)
            props.m_dwFlags |= SAMPLE_FLAG_TIMEVALID;
        props.m_dwPictureType = sync ? kPictureTypeI : kPictureTypeOther;
        props.m_tStart = sample.start;
        props.m_tStop = sample.stop;
        if (sync)
            transcoder.OnSyncPoint();
        const BYTE* data = sample.data.data();
        if (transcoder.Transcode(data, data + sample.data.size(), &props) == kTranscodeFailed)
            ++malformed;
    }
    transcoder.EndOfStream();
    bool written = sink.ok();
    if (std::fclose(output) != 0)
        written = false;
    if (!written)
        return Fail("cannot write " + out);
    if (malformed != 0) {
        return Fail(
            in + ": " + std::to_string(malformed) + " of " + std::to_string(file.samples.size()) +
            " samples were malformed or not stored (stray bytes left out, broken lengths dropped)");
    }
    return 0;
}
