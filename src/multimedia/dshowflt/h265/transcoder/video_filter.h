// CVideoFilter: the "Vorn H265 Transcoder" transform filter. It takes H.265 in either
// carriage form (Annex B or length-prefixed with an hvcC record), offers the input
// type unchanged and the other form, and at the start of streaming either passes the
// samples through or converts them with one transcoder, whose finished units it
// delivers downstream as their IMultiplexer sink.
#pragma once

#include <memory>

#include <ocidl.h>

#include "baseclasses/persist_stream.h"
#include "hevc/transcode/h26x_transcoder.h"
#include "hevc/transcode/multiplexer.h"
#include "multimedia/dshowflt/h265/transcoder/deferred_error_filter.h"
#include "multimedia/dshowflt/h265/transcoder/transcoder_clsids.h"
#include "persist/cmn_imp.h"

// The NAL length size the length-prefixed-to-Annex-B transcoder reads
// (ISO/IEC 14496-15 8.3.3.1: lengthSizeMinusOne + 1).
constexpr BYTE kTranscoderNalLengthSize = 4;

class CVideoFilter : public CDeferredErrorFilter,
                     public CQDVXCmnImp,
                     public ISpecifyPropertyPages,
                     public CPersistStream,
                     public IMultiplexer {
public:
    // Makes both pins at once; *phr is E_OUTOFMEMORY when one cannot be made.
    CVideoFilter(const TCHAR* name, IUnknown* outer, HRESULT* phr);
    ~CVideoFilter() override;

    // The class factory's create function: a new filter aggregated by `outer` when it
    // is not null. Null with E_OUTOFMEMORY in *phr (when given) when it cannot be
    // allocated; a filter whose pins failed comes back with the failure in *phr.
    static CUnknown* WINAPI CreateInstance(IUnknown* outer, HRESULT* phr);

    // The COM surface beside the streaming: IQVKCommon (whose save and load methods
    // move no setting, since the filter has none), the About page and IPersistStream,
    // which saves the version header only.
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    // IPersist, of IBaseFilter and of IPersistStream alike.
    STDMETHODIMP GetClassID(CLSID* pClsID) override;
    STDMETHODIMP GetPages(CAUUID* pPages) override;
    DWORD GetSoftwareVersion() override;
    // The record DllRegisterServer registers, for IAMovieSetup.
    const AMOVIESETUP_FILTER* GetSetupData() override;

    // IQVKCommon. Pin indexes other than 0 answer E_INVALIDARG.
    STDMETHODIMP get_FilterName(BSTR* name) override;
    // The graph's IMediaControl state within 1000 ms (0 outside a graph); a graph that
    // cannot tell answers its failure.
    STDMETHODIMP get_GraphState(long* state) override;
    STDMETHODIMP get_InputPinCount(long* count) override;
    STDMETHODIMP get_OutputPinCount(long* count) override;
    STDMETHODIMP get_InputPinName(long index, BSTR* name) override;
    STDMETHODIMP get_OutputPinName(long index, BSTR* name) override;
    STDMETHODIMP get_InputPinConnected(long index, VARIANT_BOOL* connected) override;
    STDMETHODIMP get_OutputPinConnected(long index, VARIANT_BOOL* connected) override;
    STDMETHODIMP get_InputPinStreamCount(long index, long* count) override;
    STDMETHODIMP get_OutputPinStreamCount(long index, long* count) override;
    // The connected input type's picture size; -1 when there is none.
    STDMETHODIMP get_InputWidth(long index, long* width) override;
    STDMETHODIMP get_InputHeight(long index, long* height) override;

    HRESULT CheckInputType(const CMediaType* mtIn) override;
    HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override;
    HRESULT GetMediaType(int position, CMediaType* pMediaType) override;
    HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* pAllocator, ALLOCATOR_PROPERTIES* pprop) override;
    HRESULT StartStreaming() override;
    HRESULT StopStreaming() override;

    // Pass-through: the base's Receive. Transcoding: the sample's bytes go to the
    // transcoder, whose finished units leave through WritePacket before this returns;
    // the answer is the first of their deliveries that did not answer S_OK (S_FALSE
    // included), told to no one else. A unit too long for the output sample aborts the
    // graph as a failed Transform does.
    //
    // A sample that brings a new input type (one the input pin's checks took) starts a
    // stream of that type. The transcoder first delivers what it holds of the old type's
    // stream. Then the mode follows the new type (pass-through when it has the output's
    // carriage form), a length-prefixed input's new record leads the sync samples, and
    // a new output type (the input type through pass-through, its conversion to the
    // record form of a length-prefixed output) goes with the next output sample, once the
    // downstream pin has accepted it. A type that cannot be applied that way aborts the
    // graph as a failed Transform does, and its failure is the answer.
    HRESULT Receive(IMediaSample* pSample) override;
    // The base's, and a new output type waiting to go downstream goes with the sample.
    HRESULT InitializeOutputSample(IMediaSample* pSample, IMediaSample** ppOutSample,
                                   DWORD clearFlags) override;
    HRESULT BreakConnect(PIN_DIRECTION direction) override;
    // The transcoder's last units go out, then end of stream goes downstream. The answer
    // is the first of those deliveries that did not answer S_OK, else downstream's answer
    // to the end of stream.
    HRESULT EndOfStream() override;
    // A flush drops the transcoder's partly assembled output.
    HRESULT EndFlush() override;
    // Pass-through copy; E_UNEXPECTED for an input longer than the output sample.
    HRESULT Transform(IMediaSample* pIn, IMediaSample* pOut) override;

    HRESULT WritePacket(DWORD stream, const BYTE* data, LONG length, REFERENCE_TIME tStart,
                        REFERENCE_TIME tStop, DWORD flags, LONG length2, LONG length3,
                        DWORD pictureType) override;

    // Rebuilds every connection downstream of the output with the output's first
    // proposed type (the input's), stopping the graph meanwhile. A failed rebuild is
    // shown to the user; an output left unconnected is connected to its old peer again.
    // S_OK when done or when the output is not connected; S_FALSE when the output ends
    // unconnected in a graph without IGraphBuilder; otherwise the first failure.
    HRESULT ChangeOutputFormat();

protected:
    // The input pin "Input" and the output pin "Output".
    CTransformInputPin* NewInputPin(HRESULT* phr) override;
    CTransformOutputPin* NewOutputPin(HRESULT* phr) override;

    // Tells the user why ChangeOutputFormat failed: a task-modal message box.
    virtual void ShowChangeFailure(const char* caption, const char* text);

private:
    // IsH265Subtype of the type's subtype.
    static bool IsAnnexBType(const CMediaType& mt);
    HRESULT SetUpTranscoder();
    // Receive's step for a sample that brings a new input type: S_OK when it is applied
    // (or the sample brings none after all), else the abort's failure.
    HRESULT ChangeInputType(IMediaSample* pSample);
    // The output type that a new input type goes out with. S_FALSE, *output untouched,
    // when the output type stays: an Annex B output, whose stream carries its parameter
    // sets. A type that cannot be converted gives the conversion's failure.
    HRESULT OutputTypeFor(const CMediaType& input, CMediaType* output);
    // The input allocator's buffer size; 0 when it cannot be read.
    long long InputBufferBytes();
    // Stores a delivery's result for Receive unless an earlier one is stored.
    void KeepFirstDeliveryResult(HRESULT hr);
    // The input format block's parameter sets, in Annex B form, to the length-prefixed
    // direction's transcoder.
    void SupplySequenceHeader(IH26xTranscoder* transcoder);

    std::unique_ptr<IH26xTranscoder> m_pTranscoder;  // null: stopped or pass-through
    // The output type that goes with the next output sample, when one is waiting.
    CMediaType m_pendingOutputType;
    bool m_bOutputTypePending = false;
};
