#include "baseclasses/seeking_pass_through.h"

#include <dshow.h>

#include <cmath>

#include "baseclasses/com_ptr.h"
#include "baseclasses/dshow_constants.h"

namespace {

constexpr double kMediaTimePerSecond = 10000000.0;  // 100 ns units
// Seconds that give a media time further out than this are no time a LONGLONG holds.
constexpr double kMediaTimeLimit = 9.2e18;

// `value`, in the upstream's time format, as media time.
HRESULT ToMediaTime(IMediaSeeking* upstream, LONGLONG value, LONGLONG* mediaTime) {
    GUID format = GUID_NULL;
    HRESULT hr = upstream->GetTimeFormat(&format);
    if (FAILED(hr)) {
        return hr;
    }
    if (format == TIME_FORMAT_MEDIA_TIME) {
        *mediaTime = value;
        return S_OK;
    }
    return upstream->ConvertTimeFormat(mediaTime, &TIME_FORMAT_MEDIA_TIME, value, &format);
}

// A media time in the upstream's time format.
HRESULT FromMediaTime(IMediaSeeking* upstream, LONGLONG mediaTime, LONGLONG* value) {
    GUID format = GUID_NULL;
    HRESULT hr = upstream->GetTimeFormat(&format);
    if (FAILED(hr)) {
        return hr;
    }
    if (format == TIME_FORMAT_MEDIA_TIME) {
        *value = mediaTime;
        return S_OK;
    }
    return upstream->ConvertTimeFormat(value, &format, mediaTime, &TIME_FORMAT_MEDIA_TIME);
}

// False for seconds that are no media time (NaN, infinities, too far out).
bool SecondsToMediaTime(REFTIME seconds, LONGLONG* mediaTime) {
    const double units = seconds * kMediaTimePerSecond;
    if (!(units > -kMediaTimeLimit && units < kMediaTimeLimit)) {
        return false;
    }
    *mediaTime = std::llround(units);
    return true;
}

HRESULT PositionTypeInfo(ITypeInfo** out) {
    VtComPtr<ITypeLib> library;
    HRESULT hr = LoadRegTypeLib(LIBID_QuartzTypeLib, 1, 0, LOCALE_SYSTEM_DEFAULT, library.Out());
    if (FAILED(hr)) {
        return hr;
    }
    return library->GetTypeInfoOfGuid(IID_IMediaPosition, out);
}

}  // namespace

CSeekingPassThrough::CSeekingPassThrough(const TCHAR* name, IUnknown* outer, IPin* input)
    : CUnknown(name, outer), m_pInput(input) {}

STDMETHODIMP CSeekingPassThrough::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    if (riid == IID_IMediaSeeking) {
        return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
    }
    if (riid == IID_IMediaPosition) {
        return GetInterface(static_cast<IMediaPosition*>(this), ppv);
    }
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CSeekingPassThrough::UpstreamSeeking(IMediaSeeking** out) {
    *out = nullptr;
    if (m_pInput == nullptr) {
        return VFW_E_NOT_CONNECTED;
    }
    // ConnectedTo holds the pin's lock only while it takes the reference, so no lock of
    // this filter is held while the upstream filter works.
    VtComPtr<IPin> connected;
    HRESULT hr = m_pInput->ConnectedTo(connected.Out());
    if (FAILED(hr) || !connected) {
        return VFW_E_NOT_CONNECTED;
    }
    if (FAILED(connected->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(out)))) {
        *out = nullptr;
        return E_NOTIMPL;
    }
    return S_OK;
}

template <class Method, class... Args>
HRESULT CSeekingPassThrough::Forward(Method method, Args... args) {
    VtComPtr<IMediaSeeking> upstream;
    HRESULT hr = UpstreamSeeking(upstream.Out());
    if (FAILED(hr)) {
        return hr;
    }
    return (upstream.Get()->*method)(args...);
}

STDMETHODIMP CSeekingPassThrough::GetCapabilities(DWORD* pCapabilities) {
    return Forward(&IMediaSeeking::GetCapabilities, pCapabilities);
}

STDMETHODIMP CSeekingPassThrough::CheckCapabilities(DWORD* pCapabilities) {
    return Forward(&IMediaSeeking::CheckCapabilities, pCapabilities);
}

STDMETHODIMP CSeekingPassThrough::IsFormatSupported(const GUID* pFormat) {
    return Forward(&IMediaSeeking::IsFormatSupported, pFormat);
}

STDMETHODIMP CSeekingPassThrough::QueryPreferredFormat(GUID* pFormat) {
    return Forward(&IMediaSeeking::QueryPreferredFormat, pFormat);
}

STDMETHODIMP CSeekingPassThrough::GetTimeFormat(GUID* pFormat) {
    return Forward(&IMediaSeeking::GetTimeFormat, pFormat);
}

STDMETHODIMP CSeekingPassThrough::IsUsingTimeFormat(const GUID* pFormat) {
    return Forward(&IMediaSeeking::IsUsingTimeFormat, pFormat);
}

STDMETHODIMP CSeekingPassThrough::SetTimeFormat(const GUID* pFormat) {
    return Forward(&IMediaSeeking::SetTimeFormat, pFormat);
}

STDMETHODIMP CSeekingPassThrough::GetDuration(LONGLONG* pDuration) {
    return Forward(&IMediaSeeking::GetDuration, pDuration);
}

STDMETHODIMP CSeekingPassThrough::GetStopPosition(LONGLONG* pStop) {
    return Forward(&IMediaSeeking::GetStopPosition, pStop);
}

STDMETHODIMP CSeekingPassThrough::GetCurrentPosition(LONGLONG* pCurrent) {
    return Forward(&IMediaSeeking::GetCurrentPosition, pCurrent);
}

STDMETHODIMP CSeekingPassThrough::ConvertTimeFormat(LONGLONG* pTarget, const GUID* pTargetFormat,
                                                    LONGLONG Source, const GUID* pSourceFormat) {
    return Forward(&IMediaSeeking::ConvertTimeFormat, pTarget, pTargetFormat, Source,
                   pSourceFormat);
}

STDMETHODIMP CSeekingPassThrough::SetPositions(LONGLONG* pCurrent, DWORD dwCurrentFlags,
                                               LONGLONG* pStop, DWORD dwStopFlags) {
    return Forward(&IMediaSeeking::SetPositions, pCurrent, dwCurrentFlags, pStop, dwStopFlags);
}

STDMETHODIMP CSeekingPassThrough::GetPositions(LONGLONG* pCurrent, LONGLONG* pStop) {
    return Forward(&IMediaSeeking::GetPositions, pCurrent, pStop);
}

STDMETHODIMP CSeekingPassThrough::GetAvailable(LONGLONG* pEarliest, LONGLONG* pLatest) {
    return Forward(&IMediaSeeking::GetAvailable, pEarliest, pLatest);
}

STDMETHODIMP CSeekingPassThrough::SetRate(double dRate) {
    return Forward(&IMediaSeeking::SetRate, dRate);
}

STDMETHODIMP CSeekingPassThrough::GetRate(double* pdRate) {
    return Forward(&IMediaSeeking::GetRate, pdRate);
}

STDMETHODIMP CSeekingPassThrough::GetPreroll(LONGLONG* pllPreroll) {
    return Forward(&IMediaSeeking::GetPreroll, pllPreroll);
}

STDMETHODIMP CSeekingPassThrough::GetTypeInfoCount(UINT* pctinfo) {
    if (pctinfo == nullptr) {
        return E_POINTER;
    }
    VtComPtr<ITypeInfo> info;
    *pctinfo = SUCCEEDED(PositionTypeInfo(info.Out())) ? 1 : 0;
    return S_OK;
}

STDMETHODIMP CSeekingPassThrough::GetTypeInfo(UINT iTInfo, LCID /*lcid*/, ITypeInfo** ppTInfo) {
    if (ppTInfo == nullptr) {
        return E_POINTER;
    }
    *ppTInfo = nullptr;
    if (iTInfo != 0) {
        return DISP_E_BADINDEX;
    }
    return PositionTypeInfo(ppTInfo);
}

STDMETHODIMP CSeekingPassThrough::GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames,
                                                LCID /*lcid*/, DISPID* rgDispId) {
    if (riid != IID_NULL) {
        return DISP_E_UNKNOWNINTERFACE;
    }
    VtComPtr<ITypeInfo> info;
    HRESULT hr = PositionTypeInfo(info.Out());
    if (FAILED(hr)) {
        return hr;
    }
    return info->GetIDsOfNames(rgszNames, cNames, rgDispId);
}

STDMETHODIMP CSeekingPassThrough::Invoke(DISPID dispIdMember, REFIID riid, LCID /*lcid*/,
                                         WORD wFlags, DISPPARAMS* pDispParams, VARIANT* pVarResult,
                                         EXCEPINFO* pExcepInfo, UINT* puArgErr) {
    if (riid != IID_NULL) {
        return DISP_E_UNKNOWNINTERFACE;
    }
    VtComPtr<ITypeInfo> info;
    HRESULT hr = PositionTypeInfo(info.Out());
    if (FAILED(hr)) {
        return hr;
    }
    return info->Invoke(static_cast<IMediaPosition*>(this), dispIdMember, wFlags, pDispParams,
                        pVarResult, pExcepInfo, puArgErr);
}

HRESULT CSeekingPassThrough::GetSeconds(HRESULT (STDMETHODCALLTYPE IMediaSeeking::*get)(LONGLONG*),
                                        REFTIME* seconds) {
    if (seconds == nullptr) {
        return E_POINTER;
    }
    VtComPtr<IMediaSeeking> upstream;
    HRESULT hr = UpstreamSeeking(upstream.Out());
    if (FAILED(hr)) {
        return hr;
    }
    LONGLONG value = 0;
    hr = (upstream.Get()->*get)(&value);
    if (FAILED(hr)) {
        return hr;
    }
    LONGLONG mediaTime = 0;
    HRESULT converted = ToMediaTime(upstream.Get(), value, &mediaTime);
    if (FAILED(converted)) {
        return converted;
    }
    *seconds = static_cast<double>(mediaTime) / kMediaTimePerSecond;
    return hr;
}

HRESULT CSeekingPassThrough::SetSeconds(REFTIME seconds, bool stop) {
    LONGLONG mediaTime = 0;
    if (!SecondsToMediaTime(seconds, &mediaTime)) {
        return E_INVALIDARG;
    }
    VtComPtr<IMediaSeeking> upstream;
    HRESULT hr = UpstreamSeeking(upstream.Out());
    if (FAILED(hr)) {
        return hr;
    }
    LONGLONG value = 0;
    hr = FromMediaTime(upstream.Get(), mediaTime, &value);
    if (FAILED(hr)) {
        return hr;
    }
    if (stop) {
        return upstream->SetPositions(nullptr, AM_SEEKING_NoPositioning, &value,
                                      AM_SEEKING_AbsolutePositioning);
    }
    return upstream->SetPositions(&value, AM_SEEKING_AbsolutePositioning, nullptr,
                                  AM_SEEKING_NoPositioning);
}

HRESULT CSeekingPassThrough::HasCapability(DWORD capability, LONG* answer) {
    if (answer == nullptr) {
        return E_POINTER;
    }
    DWORD capabilities = 0;
    HRESULT hr = GetCapabilities(&capabilities);
    if (FAILED(hr)) {
        return hr;
    }
    *answer = (capabilities & capability) != 0 ? OATRUE : OAFALSE;
    return S_OK;
}

STDMETHODIMP CSeekingPassThrough::get_Duration(REFTIME* plength) {
    return GetSeconds(&IMediaSeeking::GetDuration, plength);
}

STDMETHODIMP CSeekingPassThrough::put_CurrentPosition(REFTIME llTime) {
    return SetSeconds(llTime, false);
}

STDMETHODIMP CSeekingPassThrough::get_CurrentPosition(REFTIME* pllTime) {
    return GetSeconds(&IMediaSeeking::GetCurrentPosition, pllTime);
}

STDMETHODIMP CSeekingPassThrough::get_StopTime(REFTIME* pllTime) {
    return GetSeconds(&IMediaSeeking::GetStopPosition, pllTime);
}

STDMETHODIMP CSeekingPassThrough::put_StopTime(REFTIME llTime) {
    return SetSeconds(llTime, true);
}

STDMETHODIMP CSeekingPassThrough::get_PrerollTime(REFTIME* pllTime) {
    return GetSeconds(&IMediaSeeking::GetPreroll, pllTime);
}

STDMETHODIMP CSeekingPassThrough::put_PrerollTime(REFTIME /*llTime*/) {
    return E_NOTIMPL;
}

STDMETHODIMP CSeekingPassThrough::put_Rate(double dRate) {
    return SetRate(dRate);
}

STDMETHODIMP CSeekingPassThrough::get_Rate(double* pdRate) {
    return GetRate(pdRate);
}

STDMETHODIMP CSeekingPassThrough::CanSeekForward(LONG* pCanSeekForward) {
    return HasCapability(AM_SEEKING_CanSeekForwards, pCanSeekForward);
}

STDMETHODIMP CSeekingPassThrough::CanSeekBackward(LONG* pCanSeekBackward) {
    return HasCapability(AM_SEEKING_CanSeekBackwards, pCanSeekBackward);
}
