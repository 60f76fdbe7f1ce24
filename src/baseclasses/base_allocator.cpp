/*
 * Hands out a set of media samples to streaming threads and takes them back, blocking a thread
 * while none is free. SetProperties records the sizes, Commit has Alloc make the samples,
 * GetBuffer pops one from the free list and ReleaseBuffer pushes it back. Decommit refuses further
 * buffers and frees the memory at once, or leaves that to the ReleaseBuffer that brings the last
 * sample home. m_csLock guards the list, the counts and the flags; a semaphore parks waiting
 * threads outside that lock.
 */
#include "baseclasses/base_allocator.h"

#include "baseclasses/media_sample.h"

namespace {

constexpr LONG kMaxWaiters = 0x7FFFFFFF;

}  // namespace

CBaseAllocator::CBaseAllocator(const TCHAR* name, IUnknown* outer, HRESULT* phr)
    : CUnknown(name, outer) {
    m_hSem = CreateSemaphoreW(nullptr, 0, kMaxWaiters, nullptr);
    if (m_hSem == nullptr && phr != nullptr) {
        *phr = E_OUTOFMEMORY;
    }
}

// Free cannot be called from here: it is pure virtual and the subclass part is already destroyed,
// so a subclass has to delete its samples in its own destructor.
CBaseAllocator::~CBaseAllocator() {
    if (m_hSem != nullptr) {
        CloseHandle(m_hSem);
    }
}

STDMETHODIMP CBaseAllocator::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    if (riid == IID_IMemAllocator) {
        return GetInterface(static_cast<IMemAllocator*>(this), ppv);
    }
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CBaseAllocator::SetProperties(ALLOCATOR_PROPERTIES* pRequest,
                                           ALLOCATOR_PROPERTIES* pActual) {
    if (pRequest == nullptr || pActual == nullptr) {
        return E_POINTER;
    }
    CAutoLock lock(&m_csLock);
    if (m_bCommitted) {
        return VFW_E_ALREADY_COMMITTED;
    }
    if (m_lFree != m_lAllocated) {
        return VFW_E_BUFFERS_OUTSTANDING;
    }
    m_lCount = pRequest->cBuffers;
    m_lSize = pRequest->cbBuffer;
    m_lAlignment = pRequest->cbAlign;
    m_lPrefix = pRequest->cbPrefix;
    m_bChanged = TRUE;
    *pActual = *pRequest;
    return S_OK;
}

STDMETHODIMP CBaseAllocator::GetProperties(ALLOCATOR_PROPERTIES* pProps) {
    if (pProps == nullptr) {
        return E_POINTER;
    }
    CAutoLock lock(&m_csLock);
    pProps->cBuffers = m_lCount;
    pProps->cbBuffer = m_lSize;
    pProps->cbAlign = m_lAlignment;
    pProps->cbPrefix = m_lPrefix;
    return S_OK;
}

HRESULT CBaseAllocator::Alloc() {
    if (m_lCount <= 0 || m_lSize <= 0 || m_lAlignment <= 0) {
        return VFW_E_SIZENOTSET;
    }
    // Still holding samples from before the properties changed.
    if (m_lAllocated > 0) {
        Free();
    }
    m_bChanged = FALSE;
    return S_OK;
}

STDMETHODIMP CBaseAllocator::Commit() {
    CAutoLock lock(&m_csLock);
    if (m_bCommitted) {
        return S_OK;
    }
    if (m_hSem == nullptr) {
        return E_OUTOFMEMORY;
    }
    if (m_bDecommitInProgress) {
        // Samples are still out; nothing can have changed since.
        m_bDecommitInProgress = FALSE;
        m_bCommitted = TRUE;
        return S_OK;
    }
    if (m_lAllocated == 0 || m_bChanged) {
        HRESULT hr = Alloc();
        if (FAILED(hr)) {
            return hr;
        }
    }
    m_bCommitted = TRUE;
    return S_OK;
}

STDMETHODIMP CBaseAllocator::Decommit() {
    CAutoLock lock(&m_csLock);
    if (!m_bCommitted) {
        return S_OK;
    }
    m_bCommitted = FALSE;
    // Woken threads need m_csLock before they can look again, so they see m_bCommitted already
    // FALSE. With 3 waiting, the semaphore goes up by 3 and the count back to 0, so ReleaseBuffer
    // does not wake them a second time.
    if (m_lWaiting > 0) {
        ReleaseSemaphore(m_hSem, m_lWaiting, nullptr);
        m_lWaiting = 0;
    }
    if (m_lFree == m_lAllocated) {
        Free();
    } else {
        m_bDecommitInProgress = TRUE;
    }
    return S_OK;
}

STDMETHODIMP CBaseAllocator::GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME* /*pStartTime*/,
                                       REFERENCE_TIME* /*pEndTime*/, DWORD dwFlags) {
    if (ppBuffer == nullptr) {
        return E_POINTER;
    }
    *ppBuffer = nullptr;
    CMediaSample* sample = nullptr;
    for (;;) {
        {
            CAutoLock lock(&m_csLock);
            if (!m_bCommitted) {
                return VFW_E_NOT_COMMITTED;
            }
            if (m_pFree != nullptr) {
                sample = m_pFree;
                m_pFree = sample->m_pNext;
                sample->m_pNext = nullptr;
                --m_lFree;
                break;
            }
            if (dwFlags & AM_GBF_NOWAIT) {
                return VFW_E_TIMEOUT;
            }
            // Counted under the lock, but the wait itself happens without it; holding it would
            // keep ReleaseBuffer from returning a sample. After waking, the loop checks everything
            // again, as another thread may have taken the sample first.
            ++m_lWaiting;
        }
        // ReleaseBuffer and Decommit each wake one waiter per count they take off.
        WaitForSingleObject(m_hSem, INFINITE);
    }
    // The sample keeps the allocator alive until it comes back.
    GetOwner()->AddRef();
    sample->AddRef();
    *ppBuffer = sample;
    return S_OK;
}

STDMETHODIMP CBaseAllocator::ReleaseBuffer(IMediaSample* pBuffer) {
    if (pBuffer == nullptr) {
        return E_POINTER;
    }
    {
        CAutoLock lock(&m_csLock);
        AddFree(static_cast<CMediaSample*>(pBuffer));
        if (m_lWaiting > 0) {
            --m_lWaiting;
            ReleaseSemaphore(m_hSem, 1, nullptr);
        }
        if (m_bDecommitInProgress && m_lFree == m_lAllocated) {
            m_bDecommitInProgress = FALSE;
            Free();
        }
    }
    // Done last and outside the lock, since this may be the final reference and destroy the
    // allocator together with m_csLock.
    GetOwner()->Release();
    return S_OK;
}

void CBaseAllocator::AddFree(CMediaSample* sample) {
    sample->m_pNext = m_pFree;
    m_pFree = sample;
    ++m_lFree;
}

CMediaSample* CBaseAllocator::TakeFreeList() {
    CMediaSample* list = m_pFree;
    m_pFree = nullptr;
    // m_lAllocated stays as it was, so Free has to reset it: 4 made and 0 listed would read as 4
    // samples outstanding.
    m_lFree = 0;
    return list;
}
