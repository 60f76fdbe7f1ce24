// CSeekingPassThrough: IMediaSeeking and IMediaPosition for a filter that does not seek
// itself, handed to the pin that feeds it. A renderer asks its upstream pin to seek; a
// transform's output pin answers with this object, so that the request reaches the
// source through every filter in between.
//
// It is aggregated into the pin that answers for it: its IUnknown methods go to that
// pin, and so its life is the pin's. Every call asks `input` for the pin connected to it
// at that moment and holds that pin only for the call: VFW_E_NOT_CONNECTED while `input`
// is unconnected, E_NOTIMPL when the pin there has no IMediaSeeking.
//
// IMediaPosition works in seconds over the upstream IMediaSeeking rather than over an
// upstream IMediaPosition, which few sources have: positions are read and set in the
// upstream's time format and converted from and to media time (100 ns units) there when
// it uses another. The preroll cannot be set through IMediaSeeking: E_NOTIMPL. Its
// IDispatch methods use IMediaPosition's description in the registered ActiveMovie
// type library.
#pragma once

#include <windows.h>
#include <control.h>
#include <strmif.h>

#include "baseclasses/unknown.h"

class CSeekingPassThrough : public CUnknown, public IMediaSeeking, public IMediaPosition {
public:
    // `outer` is the pin that answers for the object; `input` the pin whose connected
    // pin is asked; neither is reference counted.
    CSeekingPassThrough(const TCHAR* name, IUnknown* outer, IPin* input);

    DECLARE_IUNKNOWN
    // IMediaSeeking and IMediaPosition.
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IMediaSeeking, each method as the upstream pin answers it.
    STDMETHODIMP GetCapabilities(DWORD* pCapabilities) override;
    STDMETHODIMP CheckCapabilities(DWORD* pCapabilities) override;
    STDMETHODIMP IsFormatSupported(const GUID* pFormat) override;
    STDMETHODIMP QueryPreferredFormat(GUID* pFormat) override;
    STDMETHODIMP GetTimeFormat(GUID* pFormat) override;
    STDMETHODIMP IsUsingTimeFormat(const GUID* pFormat) override;
    STDMETHODIMP SetTimeFormat(const GUID* pFormat) override;
    STDMETHODIMP GetDuration(LONGLONG* pDuration) override;
    STDMETHODIMP GetStopPosition(LONGLONG* pStop) override;
    STDMETHODIMP GetCurrentPosition(LONGLONG* pCurrent) override;
    STDMETHODIMP ConvertTimeFormat(LONGLONG* pTarget, const GUID* pTargetFormat, LONGLONG Source,
                                   const GUID* pSourceFormat) override;
    STDMETHODIMP SetPositions(LONGLONG* pCurrent, DWORD dwCurrentFlags, LONGLONG* pStop,
                              DWORD dwStopFlags) override;
    STDMETHODIMP GetPositions(LONGLONG* pCurrent, LONGLONG* pStop) override;
    STDMETHODIMP GetAvailable(LONGLONG* pEarliest, LONGLONG* pLatest) override;
    STDMETHODIMP SetRate(double dRate) override;
    STDMETHODIMP GetRate(double* pdRate) override;
    STDMETHODIMP GetPreroll(LONGLONG* pllPreroll) override;

    // IDispatch
    STDMETHODIMP GetTypeInfoCount(UINT* pctinfo) override;
    STDMETHODIMP GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
    STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                               DISPID* rgDispId) override;
    STDMETHODIMP Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                        DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                        UINT* puArgErr) override;

    // IMediaPosition, in seconds.
    STDMETHODIMP get_Duration(REFTIME* plength) override;
    STDMETHODIMP put_CurrentPosition(REFTIME llTime) override;
    STDMETHODIMP get_CurrentPosition(REFTIME* pllTime) override;
    STDMETHODIMP get_StopTime(REFTIME* pllTime) override;
    STDMETHODIMP put_StopTime(REFTIME llTime) override;
    STDMETHODIMP get_PrerollTime(REFTIME* pllTime) override;
    STDMETHODIMP put_PrerollTime(REFTIME llTime) override;
    STDMETHODIMP put_Rate(double dRate) override;
    STDMETHODIMP get_Rate(double* pdRate) override;
    // OATRUE or OAFALSE, from the upstream's capabilities.
    STDMETHODIMP CanSeekForward(LONG* pCanSeekForward) override;
    STDMETHODIMP CanSeekBackward(LONG* pCanSeekBackward) override;

private:
    // The IMediaSeeking of the pin connected to m_pInput, with a reference of its own.
    HRESULT UpstreamSeeking(IMediaSeeking** out);
    // One upstream method called with `args`, or why there is no upstream to call.
    template <class Method, class... Args>
    HRESULT Forward(Method method, Args... args);
    // An upstream position (GetDuration and the like) in seconds.
    HRESULT GetSeconds(HRESULT (STDMETHODCALLTYPE IMediaSeeking::*get)(LONGLONG*),
                       REFTIME* seconds);
    // SetPositions with one of the two positions, absolute, given in seconds.
    HRESULT SetSeconds(REFTIME seconds, bool stop);
    HRESULT HasCapability(DWORD capability, LONG* answer);

    IPin* const m_pInput;
};
