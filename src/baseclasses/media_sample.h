// CMediaSample: one buffer of an allocator, with the properties a sample carries
// (times, media times, flags, data length, stream id, a changed media type). Its
// reference count belongs to the allocator's protocol: when the last reference goes
// the sample forgets its properties and returns to the allocator's free list.
#pragma once

#include <windows.h>
#include <strmif.h>

#include "baseclasses/dshow_constants.h"

class CBaseAllocator;

class CMediaSample : public IMediaSample2 {
public:
    // `buffer` of `length` bytes belongs to the allocator, not to the sample.
    CMediaSample(CBaseAllocator* allocator, BYTE* buffer, LONG length);
    virtual ~CMediaSample();
    CMediaSample(const CMediaSample&) = delete;
    CMediaSample& operator=(const CMediaSample&) = delete;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    // The last reference hands the sample back to its allocator.
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP GetPointer(BYTE** ppBuffer) override;
    STDMETHODIMP_(LONG) GetSize() override;
    // VFW_E_SAMPLE_TIME_NOT_SET without a start time; VFW_S_NO_STOP_TIME with a start
    // but no stop time, the stop then given as start + 1.
    STDMETHODIMP GetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) override;
    // A null start clears both times; a null stop keeps only the start.
    STDMETHODIMP SetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) override;
    STDMETHODIMP IsSyncPoint() override;
    STDMETHODIMP SetSyncPoint(BOOL bIsSyncPoint) override;
    STDMETHODIMP IsPreroll() override;
    STDMETHODIMP SetPreroll(BOOL bIsPreroll) override;
    STDMETHODIMP_(LONG) GetActualDataLength() override;
    STDMETHODIMP SetActualDataLength(LONG length) override;
    // S_FALSE and nullptr unless the type changed with this sample.
    STDMETHODIMP GetMediaType(AM_MEDIA_TYPE** ppMediaType) override;
    STDMETHODIMP SetMediaType(AM_MEDIA_TYPE* pMediaType) override;
    STDMETHODIMP IsDiscontinuity() override;
    STDMETHODIMP SetDiscontinuity(BOOL bDiscontinuity) override;
    STDMETHODIMP GetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) override;
    STDMETHODIMP SetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) override;

    // The first cbProperties bytes of the sample's AM_SAMPLE2_PROPERTIES.
    STDMETHODIMP GetProperties(DWORD cbProperties, BYTE* pbProperties) override;
    // Sets the fields that lie wholly inside the first cbProperties bytes; pbBuffer
    // and cbBuffer, when given, must be the sample's own.
    STDMETHODIMP SetProperties(DWORD cbProperties, const BYTE* pbProperties) override;

    // The allocator's free list runs through its samples.
    CMediaSample* m_pNext = nullptr;

protected:
    // Back to a fresh sample's properties, as the allocator hands it out.
    void ResetProperties();
    // S_OK when the flag is set, else S_FALSE: the answer of the Is... methods.
    HRESULT FlagAnswer(DWORD flag) const { return (m_dwFlags & flag) ? S_OK : S_FALSE; }
    void SetFlag(DWORD flag, BOOL on) {
        if (on) {
            m_dwFlags |= flag;
        } else {
            m_dwFlags &= ~flag;
        }
    }

    CBaseAllocator* const m_pAllocator;
    BYTE* const m_pBuffer;
    const LONG m_cbBuffer;
    LONG m_lActual = 0;
    DWORD m_dwFlags = 0;  // AM_SAMPLE_* flags, with kMediaTimeValid
    DWORD m_dwTypeSpecificFlags = 0;
    DWORD m_dwStreamId = AM_STREAM_MEDIA;
    REFERENCE_TIME m_Start = 0;
    REFERENCE_TIME m_End = 0;
    LONGLONG m_MediaStart = 0;
    LONGLONG m_MediaEnd = 0;
    AM_MEDIA_TYPE* m_pMediaType = nullptr;
    volatile LONG m_cRef = 0;
};
