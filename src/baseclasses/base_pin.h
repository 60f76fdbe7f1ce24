// CBasePin: IPin and IQualityControl for one pin of a CBaseFilter. It answers its
// own QueryInterface, but its reference count is the filter's: the pin lives and
// dies with the filter that made it.
//
// Connect agrees a media type: a fully specified type is tried alone; otherwise the
// receiving pin's types are tried, then this pin's own (m_bTryMyTypesFirst turns
// the order round), each only when it matches the partly specified type
// (CMediaType::MatchesPartial). A trial runs CheckConnect, CheckMediaType and
// SetMediaType here, ReceiveConnection on the other pin, then CompleteConnect; a
// trial that fails is undone with BreakConnect.
#pragma once

#include <windows.h>
#include <strmif.h>

#include "baseclasses/dshow_constants.h"

#include "baseclasses/crit_sec.h"
#include "baseclasses/media_type.h"
#include "baseclasses/unknown.h"

class CBaseFilter;

class CBasePin : public CUnknown, public IPin, public IQualityControl {
public:
    // `lock` is the filter's lock; `pinName` is the pin's name and its Id.
    CBasePin(const TCHAR* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* phr,
             LPCWSTR pinName, PIN_DIRECTION dir);
    ~CBasePin() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    // The filter's count decides the pin's life.
    STDMETHODIMP_(ULONG) NonDelegatingAddRef() override;
    STDMETHODIMP_(ULONG) NonDelegatingRelease() override;

    // IPin
    STDMETHODIMP Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP Disconnect() override;
    STDMETHODIMP ConnectedTo(IPin** pPin) override;
    STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP QueryPinInfo(PIN_INFO* pInfo) override;
    STDMETHODIMP QueryDirection(PIN_DIRECTION* pPinDir) override;
    STDMETHODIMP QueryId(LPWSTR* Id) override;
    // S_OK when CheckMediaType accepts the type, else S_FALSE.
    STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** ppEnum) override;
    STDMETHODIMP QueryInternalConnections(IPin** apPin, ULONG* nPin) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override = 0;
    STDMETHODIMP EndFlush() override = 0;
    // Records the segment (CurrentStartTime, CurrentStopTime, CurrentRate).
    STDMETHODIMP NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;

    // IQualityControl
    STDMETHODIMP Notify(IBaseFilter* pSelf, Quality q) override;
    // The sink is kept without a reference.
    STDMETHODIMP SetSink(IQualityControl* piqc) override;

    // Whether this pin takes the type; S_OK accepts, anything else refuses.
    virtual HRESULT CheckMediaType(const CMediaType* pmt) = 0;
    // The type this pin proposes at `position`: S_OK, or VFW_S_NO_MORE_ITEMS past
    // the end (and a failure code to end the list early).
    virtual HRESULT GetMediaType(int position, CMediaType* pMediaType);
    // Stores the connection's type.
    virtual HRESULT SetMediaType(const CMediaType* pmt);
    // Tests the other pin before a connection; VFW_E_INVALID_DIRECTION for a pin
    // of this pin's direction.
    virtual HRESULT CheckConnect(IPin* pPin);
    // Undoes CheckConnect and everything that follows it.
    virtual HRESULT BreakConnect();
    virtual HRESULT CompleteConnect(IPin* pReceivePin);
    // Stopped to paused, paused to stopped, paused to running.
    virtual HRESULT Active();
    virtual HRESULT Inactive();
    virtual HRESULT Run(REFERENCE_TIME tStart);

    // Once set, an input pin refuses every sample (VFW_E_RUNTIME_ERROR) until it goes
    // inactive or a flush ends.
    BOOL HasRunTimeError() const { return m_bRunTimeError; }
    void SetRunTimeError(BOOL error) { m_bRunTimeError = error; }

    BOOL IsConnected() const { return m_Connected != nullptr; }
    IPin* GetConnected() const { return m_Connected; }
    BOOL IsStopped();
    LPWSTR Name() const { return m_pName; }
    const CMediaType& CurrentMediaType() const { return m_mt; }
    CMediaType& CurrentMediaType() { return m_mt; }
    REFERENCE_TIME CurrentStartTime() const { return m_tStart; }
    REFERENCE_TIME CurrentStopTime() const { return m_tStop; }
    double CurrentRate() const { return m_dRate; }

    // The proposed-type list's version: enumerators made before a change go out
    // of sync.
    virtual LONG GetMediaTypeVersion();
    void IncrementTypeVersion();

protected:
    HRESULT AgreeMediaType(IPin* pReceivePin, const CMediaType* pmt);
    HRESULT TryMediaTypes(IPin* pReceivePin, const CMediaType* pmt, IEnumMediaTypes* pEnum);
    HRESULT AttemptConnection(IPin* pReceivePin, const CMediaType* pmt);
    // Releases the connected pin after BreakConnect.
    void DropConnection();

    WCHAR* m_pName = nullptr;
    IPin* m_Connected = nullptr;  // owned reference
    PIN_DIRECTION m_dir;
    CCritSec* m_pLock;
    BOOL m_bRunTimeError = FALSE;
    BOOL m_bCanReconnectWhenActive = FALSE;
    BOOL m_bTryMyTypesFirst = FALSE;
    CBaseFilter* m_pFilter;
    IQualityControl* m_pQSink = nullptr;  // not reference counted
    LONG m_TypeVersion = 1;
    CMediaType m_mt;
    REFERENCE_TIME m_tStart = 0;
    REFERENCE_TIME m_tStop = 0x7FFFFFFFFFFFFFFFLL;
    double m_dRate = 1.0;
};
