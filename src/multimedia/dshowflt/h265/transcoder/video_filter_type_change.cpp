// CVideoFilter's type change in the middle of the stream: a sample that brings a new input
// type starts a stream of that type, or aborts the graph when it cannot be applied.
#include "multimedia/dshowflt/h265/transcoder/video_filter.h"

#include <utility>

#include "baseclasses/transform_input_pin.h"
#include "baseclasses/transform_output_pin.h"
#include "dshowutil/picture/frame_time.h"
#include "multimedia/dshowflt/h265/transcoder/h265_media_types.h"
#include "trace/trace.h"

namespace {

// Exchanges two types' fields, and with them the blocks each owns; nothing is allocated.
void SwapMediaTypes(CMediaType* a, CMediaType* b) {
    std::swap(static_cast<AM_MEDIA_TYPE&>(*a), static_cast<AM_MEDIA_TYPE&>(*b));
}

}  // namespace

HRESULT CVideoFilter::ChangeInputType(IMediaSample* pSample) {
    AM_MEDIA_TYPE* brought = nullptr;
    if (pSample->GetMediaType(&brought) != S_OK || brought == nullptr)
        return S_OK;
    HRESULT hr = S_OK;
    CMediaType input(*brought, &hr);
    DeleteMediaType(brought);
    CMediaType output;
    CMediaType announced;  // the copy that goes with the next output sample
    HRESULT outputChanges = S_FALSE;
    if (SUCCEEDED(hr))
        hr = outputChanges = OutputTypeFor(input, &output);
    if (outputChanges == S_OK) {
        IPin* downstream = m_pOutput->GetConnected();
        if (downstream == nullptr || downstream->QueryAccept(&output) != S_OK)
            hr = VFW_E_TYPE_NOT_ACCEPTED;
        if (SUCCEEDED(hr))
            hr = announced.Set(output);
    }
    // The stream up to this sample is whole: what the transcoder holds of it goes out
    // first, with the old type, whether or not the new one can be taken.
    if (m_pTranscoder)
        m_pTranscoder->EndOfStream();
    if (FAILED(hr)) {
        TraceHResult(hr, VT_TRACE_HERE);
        ClearErrors();
        SetAbortError(hr);
        return OnError(hr);
    }
    // What the old type left could not all go out: that answer ends this sample.
    if (m_errors.Error() != S_OK || m_errors.AbortError() != S_OK)
        return OnError(S_OK);
    const bool passThrough = IsAnnexBType(input) == IsAnnexBType(m_pOutput->CurrentMediaType());
    if (passThrough) {
        m_pTranscoder.reset();
    } else if (m_pTranscoder) {
        CMediaType converted;
        const BYTE* sets = nullptr;
        DWORD setsLength = 0;
        BoxTypeParameterSets(input, &converted, &sets, &setsLength);
        m_pTranscoder->ChangeFormat(GetStoredAvgTimePerFrame(&input), sets,
                                    static_cast<LONG>(setsLength));
    }
    SwapMediaTypes(&m_pInput->CurrentMediaType(), &input);
    if (outputChanges == S_OK) {
        SwapMediaTypes(&m_pOutput->CurrentMediaType(), &output);
        SwapMediaTypes(&m_pendingOutputType, &announced);
        m_bOutputTypePending = true;
    }
    if (!passThrough && !m_pTranscoder) {
        hr = SetUpTranscoder();
        if (FAILED(hr)) {
            SetAbortError(TraceHResult(hr, VT_TRACE_HERE));
            return OnError(hr);
        }
    }
    return S_OK;
}

HRESULT CVideoFilter::OutputTypeFor(const CMediaType& input, CMediaType* output) {
    const CMediaType& current = m_pOutput->CurrentMediaType();
    if (IsAnnexBType(input) == IsAnnexBType(current))
        return output->Set(input);
    // An Annex B stream carries its parameter sets itself.
    if (IsAnnexBType(current))
        return S_FALSE;
    HRESULT hr = output->Set(input);
    if (SUCCEEDED(hr))
        hr = ConvertH265MediaType(output, RecordFormOf(*current.Subtype()));
    if (SUCCEEDED(hr))
        output->SetSubtype(current.Subtype());
    return FAILED(hr) ? hr : S_OK;
}

HRESULT CVideoFilter::InitializeOutputSample(IMediaSample* pSample, IMediaSample** ppOutSample,
                                             DWORD clearFlags) {
    HRESULT hr = CDeferredErrorFilter::InitializeOutputSample(pSample, ppOutSample, clearFlags);
    if (FAILED(hr) || !m_bOutputTypePending)
        return hr;
    // Downstream learns the new output type from the first sample of it.
    hr = (*ppOutSample)->SetMediaType(&m_pendingOutputType);
    if (FAILED(hr)) {
        (*ppOutSample)->Release();
        *ppOutSample = nullptr;
        return hr;
    }
    m_bOutputTypePending = false;
    return S_OK;
}

HRESULT CVideoFilter::BreakConnect(PIN_DIRECTION direction) {
    // A new connection's type is the one downstream knows.
    m_bOutputTypePending = false;
    return CDeferredErrorFilter::BreakConnect(direction);
}
