// An IMediaSeeking for a test source's output pin: it answers set capabilities and a set
// duration, keeps positions and a rate, takes media time and frames (kSeekingFrameTime
// each) as time formats, and records every SetPositions call as it arrives. It seeks
// nothing: a test holds the record against what it asked of the graph. Its reference
// count is its owner's.
#pragma once

#include <windows.h>
#include <strmif.h>
#include <uuids.h>

#include <vector>

#include "baseclasses/crit_sec.h"

constexpr LONGLONG kSeekingFrameTime = 400000;  // 25 frames per second

// One SetPositions call, with its arguments as the caller gave them (null: not given).
struct SetPositionsCall {
    bool hasCurrent;
    LONGLONG current;
    DWORD currentFlags;
    bool hasStop;
    LONGLONG stop;
    DWORD stopFlags;
    GUID format;  // the time format they were given in
};

class CRecordingSeeking : public IMediaSeeking {
public:
    explicit CRecordingSeeking(IUnknown* owner) : m_owner(owner) {}

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        return m_owner->QueryInterface(riid, ppv);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return m_owner->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return m_owner->Release(); }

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

    // What it answers; set before the graph asks.
    DWORD m_capabilities = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekForwards |
                           AM_SEEKING_CanSeekBackwards | AM_SEEKING_CanGetDuration |
                           AM_SEEKING_CanGetStopPos;
    LONGLONG m_duration = 0;  // media time
    LONGLONG m_preroll = 0;   // media time

    std::vector<SetPositionsCall> SetPositionsCalls();
    GUID TimeFormat();
    double Rate();

private:
    // Between media time and the current format.
    LONGLONG FromMediaTime(LONGLONG t) const;
    LONGLONG ToMediaTime(LONGLONG t) const;
    static bool Supported(const GUID& format);

    IUnknown* const m_owner;
    CCritSec m_lock;
    GUID m_format = TIME_FORMAT_MEDIA_TIME;
    LONGLONG m_current = 0;  // media time
    LONGLONG m_stop = 0;     // media time, once set; the duration before
    bool m_stopSet = false;
    double m_rate = 1.0;
    std::vector<SetPositionsCall> m_calls;
};
