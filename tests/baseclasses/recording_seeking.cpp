/*
 * Plays the part of a seekable stream out of stored fields alone. Positions, duration and preroll
 * are kept in media time and converted to or from the current format at each call, so a change of
 * format leaves them as they are. SetPositions first records its arguments and then applies them,
 * and the position getters answer from the result. One lock guards the format, positions, rate and
 * record, since the graph and the test may call from different threads.
 */
#include "recording_seeking.h"

namespace {

// Gives the LONGLONG getters one null check: a null pointer answers E_POINTER and writes nothing.
HRESULT Store(LONGLONG* out, LONGLONG value) {
    if (out == nullptr)
        return E_POINTER;
    *out = value;
    return S_OK;
}

}  // namespace

bool CRecordingSeeking::Supported(const GUID& format) {
    return format == TIME_FORMAT_MEDIA_TIME || format == TIME_FORMAT_FRAME;
}

// The division drops a part frame: 123456789 gives 308 frames, which convert back to 123200000.
// The caller holds m_lock, since m_format is read here.
LONGLONG CRecordingSeeking::FromMediaTime(LONGLONG t) const {
    return m_format == TIME_FORMAT_FRAME ? t / kSeekingFrameTime : t;
}

LONGLONG CRecordingSeeking::ToMediaTime(LONGLONG t) const {
    return m_format == TIME_FORMAT_FRAME ? t * kSeekingFrameTime : t;
}

STDMETHODIMP CRecordingSeeking::GetCapabilities(DWORD* pCapabilities) {
    if (pCapabilities == nullptr)
        return E_POINTER;
    *pCapabilities = m_capabilities;
    return S_OK;
}

STDMETHODIMP CRecordingSeeking::CheckCapabilities(DWORD* pCapabilities) {
    if (pCapabilities == nullptr)
        return E_POINTER;
    // Kept because the next line overwrites the caller's mask with the part that is supported.
    const DWORD asked = *pCapabilities;
    *pCapabilities &= m_capabilities;
    if (*pCapabilities == asked)
        return S_OK;
    // Some of the asked bits give S_FALSE, none of them E_FAIL. An empty request has already
    // answered S_OK above.
    return *pCapabilities != 0 ? S_FALSE : E_FAIL;
}

STDMETHODIMP CRecordingSeeking::IsFormatSupported(const GUID* pFormat) {
    if (pFormat == nullptr)
        return E_POINTER;
    return Supported(*pFormat) ? S_OK : S_FALSE;
}

STDMETHODIMP CRecordingSeeking::QueryPreferredFormat(GUID* pFormat) {
    if (pFormat == nullptr)
        return E_POINTER;
    *pFormat = TIME_FORMAT_MEDIA_TIME;
    return S_OK;
}

STDMETHODIMP CRecordingSeeking::GetTimeFormat(GUID* pFormat) {
    if (pFormat == nullptr)
        return E_POINTER;
    CAutoLock lock(&m_lock);
    *pFormat = m_format;
    return S_OK;
}

STDMETHODIMP CRecordingSeeking::IsUsingTimeFormat(const GUID* pFormat) {
    if (pFormat == nullptr)
        return E_POINTER;
    CAutoLock lock(&m_lock);
    return *pFormat == m_format ? S_OK : S_FALSE;
}

STDMETHODIMP CRecordingSeeking::SetTimeFormat(const GUID* pFormat) {
    if (pFormat == nullptr)
        return E_POINTER;
    // Refused before anything is stored, so the format in use stays.
    if (!Supported(*pFormat))
        return E_INVALIDARG;
    CAutoLock lock(&m_lock);
    m_format = *pFormat;
    return S_OK;
}

STDMETHODIMP CRecordingSeeking::GetDuration(LONGLONG* pDuration) {
    CAutoLock lock(&m_lock);
    return Store(pDuration, FromMediaTime(m_duration));
}

STDMETHODIMP CRecordingSeeking::GetStopPosition(LONGLONG* pStop) {
    CAutoLock lock(&m_lock);
    // Until a stop is set, the stop position is the duration, whatever m_duration holds at that
    // moment.
    return Store(pStop, FromMediaTime(m_stopSet ? m_stop : m_duration));
}

STDMETHODIMP CRecordingSeeking::GetCurrentPosition(LONGLONG* pCurrent) {
    CAutoLock lock(&m_lock);
    return Store(pCurrent, FromMediaTime(m_current));
}

STDMETHODIMP CRecordingSeeking::ConvertTimeFormat(LONGLONG* pTarget, const GUID* pTargetFormat,
                                                  LONGLONG Source, const GUID* pSourceFormat) {
    CAutoLock lock(&m_lock);
    // A null format stands for the current one, which is why the lock is taken first.
    const GUID from = pSourceFormat ? *pSourceFormat : m_format;
    const GUID to = pTargetFormat ? *pTargetFormat : m_format;
    if (!Supported(from) || !Supported(to))
        return E_INVALIDARG;
    // Media time is the middle step of each conversion: 10 frames become 4000000, and 1000000
    // becomes 2 frames, the half being dropped.
    const LONGLONG media = from == TIME_FORMAT_FRAME ? Source * kSeekingFrameTime : Source;
    return Store(pTarget, to == TIME_FORMAT_FRAME ? media / kSeekingFrameTime : media);
}

STDMETHODIMP CRecordingSeeking::SetPositions(LONGLONG* pCurrent, DWORD dwCurrentFlags,
                                             LONGLONG* pStop, DWORD dwStopFlags) {
    CAutoLock lock(&m_lock);
    // Recorded before anything is applied, in the caller's own units and with the format then in
    // force. A position not given is recorded as 0 with its flag false.
    m_calls.push_back({pCurrent != nullptr, pCurrent ? *pCurrent : 0, dwCurrentFlags,
                       pStop != nullptr, pStop ? *pStop : 0, dwStopFlags, m_format});
    // The mask strips modifier bits such as AM_SEEKING_SeekToKeyFrame before the comparison; the
    // record keeps them.
    const DWORD currentHow = dwCurrentFlags & AM_SEEKING_PositioningBitsMask;
    if (pCurrent != nullptr && currentHow == AM_SEEKING_AbsolutePositioning)
        m_current = ToMediaTime(*pCurrent);
    else if (pCurrent != nullptr && currentHow == AM_SEEKING_RelativePositioning)
        m_current += ToMediaTime(*pCurrent);
    const DWORD stopHow = dwStopFlags & AM_SEEKING_PositioningBitsMask;
    if (pStop != nullptr && stopHow == AM_SEEKING_AbsolutePositioning) {
        m_stop = ToMediaTime(*pStop);
        m_stopSet = true;
    } else if (pStop != nullptr && stopHow == AM_SEEKING_RelativePositioning) {
        // A relative stop counts from the earlier stop, or from the duration if none was set:
        // -2000000 on a duration of 10000000 gives 8000000.
        m_stop = (m_stopSet ? m_stop : m_duration) + ToMediaTime(*pStop);
        m_stopSet = true;
    }
    return S_OK;
}

STDMETHODIMP CRecordingSeeking::GetPositions(LONGLONG* pCurrent, LONGLONG* pStop) {
    // The lock is not taken here, as each getter takes it. If pCurrent is null, pStop is left
    // unwritten.
    HRESULT hr = GetCurrentPosition(pCurrent);
    return SUCCEEDED(hr) ? GetStopPosition(pStop) : hr;
}

STDMETHODIMP CRecordingSeeking::GetAvailable(LONGLONG* pEarliest, LONGLONG* pLatest) {
    CAutoLock lock(&m_lock);
    HRESULT hr = Store(pEarliest, 0);
    return SUCCEEDED(hr) ? Store(pLatest, FromMediaTime(m_duration)) : hr;
}

STDMETHODIMP CRecordingSeeking::SetRate(double dRate) {
    // Only zero is refused; a negative rate is stored.
    if (dRate == 0.0)
        return E_INVALIDARG;
    CAutoLock lock(&m_lock);
    m_rate = dRate;
    return S_OK;
}

STDMETHODIMP CRecordingSeeking::GetRate(double* pdRate) {
    if (pdRate == nullptr)
        return E_POINTER;
    CAutoLock lock(&m_lock);
    *pdRate = m_rate;
    return S_OK;
}

STDMETHODIMP CRecordingSeeking::GetPreroll(LONGLONG* pllPreroll) {
    CAutoLock lock(&m_lock);
    return Store(pllPreroll, FromMediaTime(m_preroll));
}

// Returns a copy made under the lock, so a test can go through it while further calls are
// recorded.
std::vector<SetPositionsCall> CRecordingSeeking::SetPositionsCalls() {
    CAutoLock lock(&m_lock);
    return m_calls;
}

GUID CRecordingSeeking::TimeFormat() {
    CAutoLock lock(&m_lock);
    return m_format;
}

double CRecordingSeeking::Rate() {
    CAutoLock lock(&m_lock);
    return m_rate;
}
