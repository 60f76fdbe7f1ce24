#include "multimedia/dshowflt/h265/transcoder/video_filter.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "baseclasses/com_ptr.h"
#include "baseclasses/transform_input_pin.h"
#include "buffers/buffer.h"
#include "dshowutil/picture/frame_time.h"
#include "dshowutil/graph/reconnect_downstream.h"
#include "dshowutil/media/video_format.h"
#include "hevc/transcode/h265_box_to_nalu.h"
#include "hevc/transcode/h265_nalu_to_box.h"
#include "multimedia/dshowflt/h265/transcoder/h265_codec_data.h"
#include "multimedia/dshowflt/h265/transcoder/h265_media_types.h"
#include "multimedia/dshowflt/h265/transcoder/h265_subtypes.h"
#include "multimedia/dshowflt/h265/transcoder/video_filter_output_pin.h"
#include "trace/trace.h"

namespace {

// The output allocator's buffers: the largest of twice a 24-bit RGB picture (capped here),
// 4/3 of an input buffer with the parameter sets put in front of it, and a floor.
constexpr long long kMaxPictureFigureBytes = 64LL << 20;
// An x265 keyframe with its info SEI fits at any picture size the format block names...
constexpr long long kMinOutputBufferBytes = 1LL << 20;
// ...and at any size when the block names none.
constexpr long long kMinOutputBufferBytesWithoutSize = 16LL << 20;
constexpr long long kMaxBufferBytes = 0x7FFFFFFF;  // ALLOCATOR_PROPERTIES::cbBuffer is a LONG
// Downstream may keep one sample while it asks for another (Smart Tee copies each sample
// for its capture pin into a buffer of the same allocator).
constexpr LONG kMinOutputBufferCount = 2;

// The NAL length size of a length-prefixed type's record; 0 when it has no record
// that can be read.
BYTE RecordNalLengthSize(const CMediaType& mt) {
    const BYTE* data = nullptr;
    DWORD length = 0;
    if (FAILED(GetHvcCPayload(&mt, &data, &length)) || data == nullptr || length == 0 ||
        length > static_cast<DWORD>(INT_MAX)) {
        return 0;
    }
    CBuffer sets;
    BYTE nalLengthSize = 0;
    if (FAILED(HvcCToAnnexB(data, static_cast<int>(length), &sets, &nalLengthSize))) {
        return 0;
    }
    return nalLengthSize;
}

// The two boxes of a failed output format change.
const char kTypeRefusedCaption[] = "Fail";
const char kTypeRefusedText[] =
    "The down stream filter refused the change.\rYou can try changing the display mode to 24 "
    "or 32-bit";
const char kChangeFailedCaption[] = "Error";
const char kChangeFailedText[] =
    "The requested change has failed\rYou can try changing the display mode to 24 or 32-bit";

// Twice a 24-bit RGB picture of the header's size (rows rounded up to 4 bytes), in 64
// bits and capped: width and height come from an outside format block.
long long PictureFigure(const BITMAPINFOHEADER& header) {
    const long long width = std::llabs(static_cast<long long>(header.biWidth));
    const long long height = std::llabs(static_cast<long long>(header.biHeight));
    const long long rgbStride = (width * 3 + 3) / 4 * 4;
    if (height != 0 && rgbStride > kMaxPictureFigureBytes / 2 / height)
        return kMaxPictureFigureBytes;
    return 2 * rgbStride * height;
}

}  // namespace

CVideoFilter::CVideoFilter(const TCHAR* name, IUnknown* outer, HRESULT* phr)
    : CDeferredErrorFilter(name, outer, CLSID_H265Transcoder),
      CQDVXCmnImp(nullptr),
      CPersistStream(outer, phr) {
    const HRESULT hr = CreatePins();
    if (phr != nullptr && FAILED(hr))
        *phr = hr;
}

CVideoFilter::~CVideoFilter() = default;

CTransformInputPin* CVideoFilter::NewInputPin(HRESULT* phr) {
    return new (std::nothrow) CTransformInputPin(TEXT("Input"), this, phr, L"Input");
}

CTransformOutputPin* CVideoFilter::NewOutputPin(HRESULT* phr) {
    return new (std::nothrow) CVideoFilterOutputPin(TEXT("Output"), this, phr, L"Output");
}

bool CVideoFilter::IsAnnexBType(const CMediaType& mt) {
    return IsH265Subtype(mt.Subtype());
}

HRESULT CVideoFilter::CheckInputType(const CMediaType* mtIn) {
    if (mtIn == nullptr)
        return E_POINTER;
    if (GetVideoFormatKind(mtIn->FormatType()) == kVideoFormatOther) {
        TraceError(" Not Expected Input Format", VT_TRACE_HERE);
        return E_INVALIDARG;
    }
    if (!IsEqualGUID(*mtIn->Type(), MEDIATYPE_Video)) {
        TraceError("!IsEqualGUID( *mtIn->Type(), MEDIATYPE_Video )", VT_TRACE_HERE);
        return E_INVALIDARG;
    }
    if (!IsH265Subtype(mtIn->Subtype()) && !IsBoxSubtype(mtIn->Subtype())) {
        TraceError("Not MEDIASUBTYPE_h265/MEDIASUBTYPE_hvc1", VT_TRACE_HERE);
        return E_INVALIDARG;
    }
    // The transcoder reads 4-byte length fields only; a stream with other lengths
    // would come out as garbage.
    if (IsBoxSubtype(mtIn->Subtype())) {
        const BYTE nalLengthSize = RecordNalLengthSize(*mtIn);
        // Without a record the length size is unknown (ISO/IEC 14496-15 8.3.3.1).
        if (nalLengthSize == 0) {
            TraceError("hvcC record cannot be read", VT_TRACE_HERE);
            return E_INVALIDARG;
        }
        if (nalLengthSize != kTranscoderNalLengthSize) {
            TraceError("NAL length size not 4", VT_TRACE_HERE);
            return E_INVALIDARG;
        }
    }
    return S_OK;
}

HRESULT CVideoFilter::CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) {
    if (mtIn == nullptr || mtOut == nullptr)
        return E_POINTER;
    if (!IsEqualGUID(*mtOut->Type(), MEDIATYPE_Video)) {
        TraceError("!IsEqualGUID( *mtOut->Type(), MEDIATYPE_Video )", VT_TRACE_HERE);
        return E_INVALIDARG;
    }
    if (IsEqualGUID(*mtIn->Subtype(), *mtOut->Subtype()))
        return S_OK;
    if (IsH265Subtype(mtIn->Subtype())) {
        if (IsBoxSubtype(mtOut->Subtype()))
            return S_OK;
        TraceError("Not ISOMEDIATYPE_hev1", VT_TRACE_HERE);
        return E_INVALIDARG;
    }
    if (IsBoxSubtype(mtIn->Subtype())) {
        if (IsH265Subtype(mtOut->Subtype()))
            return S_OK;
        TraceError("Not MEDIASUBTYPE_h265", VT_TRACE_HERE);
        return E_INVALIDARG;
    }
    TraceError("Invalid Input Subtype", VT_TRACE_HERE);
    return E_INVALIDARG;
}

HRESULT CVideoFilter::GetMediaType(int position, CMediaType* pMediaType) {
    if (pMediaType == nullptr)
        return E_POINTER;
    if (m_pInput == nullptr || !m_pInput->IsConnected()) {
        TraceError("FALSE == m_pInput->IsConnected()", VT_TRACE_HERE);
        return E_UNEXPECTED;
    }
    if (position < 0) {
        TraceError("iPosition < 0", VT_TRACE_HERE);
        return E_INVALIDARG;
    }
    const CMediaType& input = m_pInput->CurrentMediaType();
    const bool annexB = IsAnnexBType(input);
    H265MediaForm form = kH265FormAnnexB;
    if (position == 0) {
        return pMediaType->Set(input);
    } else if (annexB && position == 1) {
        form = kH265FormIsoHev1;
    } else if (annexB && position == 2) {
        form = kH265FormHev1;
    } else if (!annexB && position == 1) {
        form = kH265FormAnnexB;
    } else {
        return VFW_S_NO_MORE_ITEMS;
    }
    HRESULT hr = pMediaType->Set(input);
    if (FAILED(hr))
        return hr;
    return ConvertH265MediaType(pMediaType, form);
}

HRESULT CVideoFilter::SetMediaType(PIN_DIRECTION direction, const CMediaType* /*pmt*/) {
    if (direction != PINDIR_INPUT || m_pOutput == nullptr || !m_pOutput->IsConnected()) {
        return S_OK;
    }
    // A new input type moves the output to pass-through with that type.
    CMediaType first;
    if (GetMediaType(0, &first) == S_OK) {
        m_pOutput->CurrentMediaType() = first;
        ReconnectPin(m_pOutput, &first);
    }
    return S_OK;
}

HRESULT CVideoFilter::DecideBufferSize(IMemAllocator* pAllocator, ALLOCATOR_PROPERTIES* pprop) {
    if (pAllocator == nullptr || pprop == nullptr)
        return E_POINTER;
    if (m_pInput == nullptr || !m_pInput->IsConnected() ||
        !IsEqualGUID(*m_pInput->CurrentMediaType().Type(), MEDIATYPE_Video)) {
        return TraceHResult(E_UNEXPECTED, VT_TRACE_HERE);
    }
    const BITMAPINFOHEADER* header = GetBitmapInfoHeader(&m_pOutput->CurrentMediaType());
    if (header == nullptr)
        return TraceHResult(E_UNEXPECTED, VT_TRACE_HERE);
    // In the length-prefixed direction a unit is an input sample with the parameter sets
    // in front of it. An Annex B picture may span several samples, which the picture
    // figure and the floor cover.
    CMediaType converted;
    const BYTE* sets = nullptr;
    DWORD setsLength = 0;
    BoxTypeParameterSets(m_pInput->CurrentMediaType(), &converted, &sets, &setsLength);
    // A unit behind a three-byte start code grows by one byte when its start code becomes
    // a four-byte length; a unit holds at least its two-byte header, so 4/3 covers it.
    const long long input = InputBufferBytes();
    const long long grown = input + (input + 2) / 3 + setsLength;
    const bool sized = header->biWidth != 0 && header->biHeight != 0;
    const long long size =
        std::max({PictureFigure(*header), grown,
                  sized ? kMinOutputBufferBytes : kMinOutputBufferBytesWithoutSize});
    if (size > kMaxBufferBytes)
        return TraceHResult(E_UNEXPECTED, VT_TRACE_HERE);
    pprop->cBuffers = std::max(pprop->cBuffers, kMinOutputBufferCount);
    pprop->cbBuffer = static_cast<LONG>(size);
    ALLOCATOR_PROPERTIES actual = {};
    HRESULT hr = pAllocator->SetProperties(pprop, &actual);
    if (FAILED(hr))
        return TraceHResult(hr, VT_TRACE_HERE);
    if (actual.cBuffers < pprop->cBuffers || actual.cbBuffer < pprop->cbBuffer) {
        return TraceHResult(E_FAIL, VT_TRACE_HERE);
    }
    return S_OK;
}

long long CVideoFilter::InputBufferBytes() {
    VtComPtr<IMemAllocator> allocator;
    ALLOCATOR_PROPERTIES props = {};
    if (FAILED(m_pInput->GetAllocator(allocator.Out())) ||
        FAILED(allocator->GetProperties(&props)) || props.cbBuffer < 0) {
        return 0;
    }
    return props.cbBuffer;
}

HRESULT CVideoFilter::StartStreaming() {
    HRESULT hr = CDeferredErrorFilter::StartStreaming();
    if (FAILED(hr))
        return hr;
    m_pTranscoder.reset();
    // The same carriage form on both sides needs no conversion, whatever else the two
    // format blocks say.
    if (IsAnnexBType(m_pInput->CurrentMediaType()) == IsAnnexBType(m_pOutput->CurrentMediaType()))
        return S_OK;
    return SetUpTranscoder();
}

HRESULT CVideoFilter::SetUpTranscoder() {
    const CMediaType& input = m_pInput->CurrentMediaType();
    const bool annexB = IsAnnexBType(input);
    std::unique_ptr<IH26xTranscoder> transcoder;
    if (annexB) {
        transcoder.reset(new (std::nothrow) CH265NaluToBoxTranscoder());
    } else {
        transcoder.reset(new (std::nothrow) CH265BoxToNaluTranscoder());
    }
    if (!transcoder)
        return E_OUTOFMEMORY;
    // The input's frame duration, 0 when its block does not hold one.
    transcoder->Init(this, GetStoredAvgTimePerFrame(&input));
    if (!annexB)
        SupplySequenceHeader(transcoder.get());
    m_pTranscoder = std::move(transcoder);
    return S_OK;
}

void CVideoFilter::SupplySequenceHeader(IH26xTranscoder* transcoder) {
    CMediaType converted;
    const BYTE* sets = nullptr;
    DWORD length = 0;
    BoxTypeParameterSets(m_pInput->CurrentMediaType(), &converted, &sets, &length);
    if (length > 0)
        transcoder->SetSequenceHeader(sets, static_cast<LONG>(length));
}

HRESULT CVideoFilter::StopStreaming() {
    m_pTranscoder.reset();
    return S_OK;
}

HRESULT CVideoFilter::Receive(IMediaSample* pSample) {
    CAutoLock lock(&m_csReceive);
    if (pSample != nullptr && (m_pInput->SampleProps()->dwSampleFlags & AM_SAMPLE_TYPECHANGED)) {
        const HRESULT hr = ChangeInputType(pSample);
        if (hr != S_OK)
            return hr;
    }
    if (!m_pTranscoder)
        return CDeferredErrorFilter::Receive(pSample);
    if (pSample == nullptr)
        return E_POINTER;
    cMediaSampleContainer props;
    props.m_dwStream = 0;
    const bool sync = pSample->IsSyncPoint() == S_OK;
    if (sync)
        props.m_dwFlags |= SAMPLE_FLAG_SYNCPOINT;
    if (pSample->IsDiscontinuity() == S_OK)
        props.m_dwFlags |= SAMPLE_FLAG_DISCONTINUITY;
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    if (SUCCEEDED(pSample->GetTime(&start, &stop))) {
        props.m_dwFlags |= SAMPLE_FLAG_TIMEVALID;
        props.m_tStart = start;
        props.m_tStop = stop;
    }
    props.m_dwPictureType = sync ? kPictureTypeI : kPictureTypeOther;
    BYTE* data = nullptr;
    HRESULT hr = pSample->GetPointer(&data);
    const LONG length = pSample->GetActualDataLength();
    // A sample whose bytes cannot be read is refused rather than taken as empty.
    if (FAILED(hr) || data == nullptr || length < 0 || length > pSample->GetSize()) {
        return TraceHResult(FAILED(hr) ? hr : E_UNEXPECTED, VT_TRACE_HERE);
    }
    if (sync)
        m_pTranscoder->OnSyncPoint();
    m_pTranscoder->Transcode(data, data + length, &props);
    // Upstream learns the first delivery result other than S_OK; a unit that did not fit
    // the output buffer aborts the graph.
    return OnError(S_OK);
}

HRESULT CVideoFilter::EndOfStream() {
    CAutoLock lock(&m_csReceive);
    TracePrintf("\n EndOfStream() ");
    HRESULT delivered = S_OK;
    if (m_pTranscoder) {
        m_pTranscoder->EndOfStream();
        const bool aborting = m_errors.Error() == S_OK && m_errors.AbortError() != S_OK;
        delivered = OnError(S_OK);
        // The abort has sent end of stream downstream already.
        if (aborting)
            return delivered;
    }
    // Downstream still hears that the stream ended; upstream hears that the last units
    // were refused.
    const HRESULT hr = CDeferredErrorFilter::EndOfStream();
    return delivered != S_OK ? delivered : hr;
}

HRESULT CVideoFilter::EndFlush() {
    {
        // The input pin refuses samples from BeginFlush on, so the streaming thread
        // is out of Receive once this lock is ours.
        CAutoLock lock(&m_csReceive);
        if (m_pTranscoder) {
            m_pTranscoder->Reset();
            // The length-prefixed direction's Reset forgets the format block's parameter
            // sets; without them no sample after a seek would decode.
            if (!IsAnnexBType(m_pInput->CurrentMediaType()))
                SupplySequenceHeader(m_pTranscoder.get());
        }
    }
    return CDeferredErrorFilter::EndFlush();
}

HRESULT CVideoFilter::Transform(IMediaSample* pIn, IMediaSample* pOut) {
    BYTE* src = nullptr;
    BYTE* dst = nullptr;
    HRESULT hr = pIn->GetPointer(&src);
    if (SUCCEEDED(hr))
        hr = pOut->GetPointer(&dst);
    if (FAILED(hr))
        return TraceHResult(hr, VT_TRACE_HERE);
    const LONG length = pIn->GetActualDataLength();
    if (length < 0 || length > pOut->GetSize()) {
        return TraceHResult(E_UNEXPECTED, VT_TRACE_HERE);
    }
    std::memcpy(dst, src, static_cast<size_t>(length));
    return pOut->SetActualDataLength(length);
}

HRESULT CVideoFilter::WritePacket(DWORD /*stream*/, const BYTE* data, LONG length,
                                  REFERENCE_TIME tStart, REFERENCE_TIME tStop, DWORD flags,
                                  LONG /*length2*/, LONG /*length3*/, DWORD pictureType) {
    IMemInputPin* downstream = m_pOutput->ConnectedInput();
    if (downstream == nullptr)
        return VFW_E_NOT_CONNECTED;
    if (length < 0 || (length > 0 && data == nullptr)) {
        return TraceHResult(E_INVALIDARG, VT_TRACE_HERE);
    }
    // Once the graph is being aborted nothing more goes downstream but end of stream.
    if (m_errors.AbortError() != S_OK)
        return m_errors.AbortError();
    // Downstream's first refusal ends the delivery of this input sample's units: upstream
    // hears of it when the sample's Receive returns.
    if (m_errors.Error() != S_OK)
        return m_errors.Error();
    // The properties of the input sample being received (at end of stream, of the last
    // one), without its discontinuity: a transcoded unit does not start where the input's
    // gap was. No media times.
    VtComPtr<IMediaSample> sample;
    HRESULT hr = InitializeOutputSample(nullptr, sample.Out(), AM_SAMPLE_DATADISCONTINUITY);
    if (FAILED(hr)) {
        KeepFirstDeliveryResult(hr);
        return TraceHResult(hr, VT_TRACE_HERE);
    }
    BYTE* dst = nullptr;
    hr = sample->GetPointer(&dst);
    if (FAILED(hr)) {
        KeepFirstDeliveryResult(hr);
        return TraceHResult(hr, VT_TRACE_HERE);
    }
    // A lost unit would leave the pictures that refer to it undecodable.
    if (length > sample->GetSize()) {
        SetAbortError(E_UNEXPECTED);
        return TraceHResult(E_UNEXPECTED, VT_TRACE_HERE);
    }
    if (flags & SAMPLE_FLAG_TIMEVALID)
        sample->SetTime(&tStart, &tStop);
    sample->SetSyncPoint(pictureType == kPictureTypeI);
    if (length > 0)
        std::memcpy(dst, data, static_cast<size_t>(length));
    sample->SetActualDataLength(length);
    hr = downstream->Receive(sample.Get());
    if (FAILED(hr))
        TraceHResult(hr, VT_TRACE_HERE);
    KeepFirstDeliveryResult(hr);
    return hr;
}

HRESULT CVideoFilter::ChangeOutputFormat() {
    if (m_pOutput == nullptr || !m_pOutput->IsConnected())
        return S_OK;
    // Held across the rebuild, which may leave the output unconnected.
    VtComPtr<IPin> peer(m_pOutput->GetConnected());
    CMediaType type;
    HRESULT result = m_pOutput->GetMediaType(0, &type);
    if (result == S_OK)
        result = m_pOutput->CheckMediaType(&type);
    if (result == S_OK) {
        result = ReconnectDownstreamInGraph(m_pGraph, m_pOutput, &type);
        if (FAILED(result)) {
            if (result == VFW_E_TYPE_NOT_ACCEPTED) {
                ShowChangeFailure(kTypeRefusedCaption, kTypeRefusedText);
            } else {
                ShowChangeFailure(kChangeFailedCaption, kChangeFailedText);
            }
        }
    }
    if (m_pOutput->IsConnected())
        return FAILED(result) ? result : S_OK;
    VtComPtr<IGraphBuilder> builder;
    if (m_pGraph == nullptr ||
        FAILED(m_pGraph->QueryInterface(IID_IGraphBuilder, builder.OutVoid()))) {
        return S_FALSE;
    }
    builder->Disconnect(m_pOutput);
    builder->Disconnect(peer.Get());
    const HRESULT hr = builder->Connect(m_pOutput, peer.Get());
    return FAILED(result) ? result : (FAILED(hr) ? hr : S_OK);
}

void CVideoFilter::ShowChangeFailure(const char* caption, const char* text) {
    MessageBoxA(nullptr, text, caption, MB_OK | MB_TASKMODAL);
}

void CVideoFilter::KeepFirstDeliveryResult(HRESULT hr) {
    if (hr != S_OK && m_errors.Error() == S_OK)
        SetError(hr);
}
