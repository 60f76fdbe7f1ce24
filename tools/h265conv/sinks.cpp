/*
 * Receives each unit a transcoder hands over and stores it as a file sample, a sample in memory or
 * plain appended bytes. The two sample sinks share one flag mapping, so memory and file samples
 * carry the same flags. The two file sinks also show their units to a picture finder, which the
 * commands consult at the end before they accept the output.
 */
#include "h265conv/sinks.h"

#include "hevc/transcode/media_sample_container.h"

uint32_t SampleFlagsOf(DWORD flags, DWORD pictureType) {
    uint32_t out = 0;
    // The picture type alone decides: a SAMPLE_FLAG_SYNCPOINT in flags has no effect here.
    if (pictureType == kPictureTypeI)
        out |= h265s::kFlagSyncPoint;
    if (flags & SAMPLE_FLAG_TIMEVALID)
        out |= h265s::kFlagTimesValid;
    return out;
}

HRESULT SampleFileSink::WritePacket(DWORD, const BYTE* data, LONG length, REFERENCE_TIME tStart,
                                    REFERENCE_TIME tStop, DWORD flags, LONG, LONG,
                                    DWORD pictureType) {
    // The first error sticks: later units are refused, so nothing follows a failed write and
    // error_ keeps the original cause.
    if (!error_.empty())
        return E_FAIL;
    if (length < 0) {
        error_ = "negative unit length";
        return E_INVALIDARG;
    }
    if (!writer_->WriteSample(SampleFlagsOf(flags, pictureType), tStart, tStop, data,
                              (size_t)length, &error_)) {
        return E_FAIL;
    }
    // Reached only after a successful write, so HoldsPicture speaks of units that went to the
    // writer.
    pictures_.SeeLengthPrefixed(data, (size_t)length);
    return S_OK;
}

HRESULT MemorySink::WritePacket(DWORD, const BYTE* data, LONG length, REFERENCE_TIME tStart,
                                REFERENCE_TIME tStop, DWORD flags, LONG, LONG, DWORD pictureType) {
    if (length < 0)
        return E_INVALIDARG;
    h265s::Sample sample;
    sample.flags = SampleFlagsOf(flags, pictureType);
    sample.start = tStart;
    sample.stop = tStop;
    // Copies the bytes, so the stored sample does not depend on the caller's buffer after the
    // return.
    sample.data.assign(data, data + length);
    samples.push_back(std::move(sample));
    return S_OK;
}

HRESULT AnnexBFileSink::WritePacket(DWORD, const BYTE* data, LONG length, REFERENCE_TIME,
                                    REFERENCE_TIME, DWORD, LONG, LONG, DWORD) {
    if (length < 0)
        return E_INVALIDARG;
    pictures_.SeeAnnexB(data, (size_t)length);
    return file_->Write(data, (size_t)length) ? S_OK : E_FAIL;
}
