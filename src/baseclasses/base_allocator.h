// CBaseAllocator: the IMemAllocator protocol over a free list of CMediaSample
// objects. GetBuffer waits until a sample is free, and a Decommit wakes every
// waiter with VFW_E_NOT_COMMITTED. A sample goes back on the free list at its final
// Release; the memory goes (Free) once the allocator is decommitted and every
// sample is back. Every sample handed out holds a reference to the allocator.
//
// Subclasses provide the memory: Alloc makes m_lCount samples and puts them on the
// free list with AddFree, Free deletes them.
#pragma once

#include <windows.h>
#include <strmif.h>

#include "baseclasses/dshow_constants.h"

#include "baseclasses/crit_sec.h"
#include "baseclasses/unknown.h"

class CMediaSample;

class CBaseAllocator : public CUnknown, public IMemAllocator {
public:
    CBaseAllocator(const TCHAR* name, IUnknown* outer, HRESULT* phr);
    ~CBaseAllocator() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // Records the request; VFW_E_ALREADY_COMMITTED while committed,
    // VFW_E_BUFFERS_OUTSTANDING while samples are out.
    STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* pRequest,
                               ALLOCATOR_PROPERTIES* pActual) override;
    STDMETHODIMP GetProperties(ALLOCATOR_PROPERTIES* pProps) override;
    // VFW_E_SIZENOTSET before SetProperties; otherwise Alloc (unless a decommit
    // that still waits for its samples can simply be called off).
    STDMETHODIMP Commit() override;
    STDMETHODIMP Decommit() override;
    // Times are accepted and ignored. AM_GBF_NOWAIT gives VFW_E_TIMEOUT instead of
    // waiting.
    STDMETHODIMP GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME* pStartTime,
                           REFERENCE_TIME* pEndTime, DWORD dwFlags) override;
    // A sample whose last reference went.
    STDMETHODIMP ReleaseBuffer(IMediaSample* pBuffer) override;

protected:
    // Makes the samples for the current properties. Called with m_csLock held.
    virtual HRESULT Alloc();
    // Deletes the samples and their memory; every sample is on the free list.
    // Called with m_csLock held.
    virtual void Free() = 0;

    void AddFree(CMediaSample* sample);
    // Takes the whole free list (for Free); nullptr when empty.
    CMediaSample* TakeFreeList();

    CCritSec m_csLock;
    LONG m_lCount = 0;
    LONG m_lSize = 0;
    LONG m_lAlignment = 0;
    LONG m_lPrefix = 0;
    // Samples made by Alloc and not yet deleted by Free.
    LONG m_lAllocated = 0;
    BOOL m_bChanged = FALSE;

private:
    CMediaSample* m_pFree = nullptr;
    LONG m_lFree = 0;
    BOOL m_bCommitted = FALSE;
    BOOL m_bDecommitInProgress = FALSE;
    LONG m_lWaiting = 0;
    HANDLE m_hSem = nullptr;
};
