/*
 * Accepts H.265 video in the subtypes its two checks recognize and passes each received sample to
 * the output with its times and flags. A failed write clears m_recordedAll, which stays false
 * until OnNewRun sets it for the next run.
 */
#include "h265graph/file_sink.h"

#include "multimedia/dshowflt/h265/transcoder/h265_subtypes.h"
#include "platform/dshow_guids.h"

namespace {

// {6C2E1F31-92A4-4C70-9B0E-5D1A7E3C0B02}
const CLSID kClsidFileSink = {
    0x6c2e1f31, 0x92a4, 0x4c70, {0x9b, 0x0e, 0x5d, 0x1a, 0x7e, 0x3c, 0x0b, 0x02}};

}  // namespace

CFileSink::CFileSink(HRESULT* phr)
    : CRecordingSink(TEXT("File sink"), TEXT("File sink pin"), kClsidFileSink, phr) {}

HRESULT CFileSink::CheckInputType(const CMediaType* pmt) {
    if (*pmt->Type() != MEDIATYPE_Video)
        return S_FALSE;
    return IsH265Subtype(pmt->Subtype()) || IsBoxSubtype(pmt->Subtype()) ? S_OK : S_FALSE;
}

HRESULT CFileSink::KeepSample(const SampleView& sample) {
    if (!m_output)
        return S_OK;
    ReceivedProps props;
    // Any success code counts as valid times, not S_OK alone.
    props.timesValid = SUCCEEDED(sample.timeResult);
    props.start = sample.start;
    props.stop = sample.stop;
    props.sync = sample.sync;
    props.discontinuity = sample.discontinuity;
    // A failed write must not be mistaken for a complete recording.
    if (!m_output->Write(sample.data, sample.length, props)) {
        // The records lock guards this flag and is not taken here, so the caller has to hold it.
        m_recordedAll = false;
        return E_FAIL;
    }
    return S_OK;
}

bool CFileSink::RecordedAll() {
    CAutoLock records(RecordsLock());
    return m_recordedAll;
}
