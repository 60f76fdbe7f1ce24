/*
 * Carves one heap block into equally spaced, aligned buffers and wraps each in a CMediaSample on
 * the base class's free list. SetProperties validates a request and rounds the buffer size up;
 * Alloc later computes its spacing from the stored properties with the same Stride helper. Free
 * undoes Alloc, and also serves as its cleanup when a sample cannot be made.
 */
#include "baseclasses/mem_allocator.h"

#include <cstdint>
#include <new>

#include "baseclasses/media_sample.h"

namespace {

// The largest block one allocator makes: what a LONG buffer count and size can
// address on a 32-bit process, with room for the alignment slack.
constexpr int64_t kMaxBlockBytes = 0x7FFFFFFF;

bool IsPowerOfTwo(LONG v) {
    // A power of two shares no bit with its predecessor: 16 & 15 is 0, while 12 & 11 is 8.
    return v > 0 && (v & (v - 1)) == 0;
}

// Prefix plus buffer, rounded up to whole alignment units.
int64_t Stride(LONG size, LONG prefix, LONG align) {
    // Size 1000 with prefix 4 and alignment 16 gives 1004 bytes, rounded up to 1008.
    int64_t bytes = static_cast<int64_t>(size) + prefix;
    return (bytes + align - 1) / align * align;
}

}  // namespace

CMemAllocator::CMemAllocator(const TCHAR* name, IUnknown* outer, HRESULT* phr)
    : CBaseAllocator(name, outer, phr) {}

CMemAllocator::~CMemAllocator() {
    // Every sample holds a reference, so all of them are back by now.
    CAutoLock lock(&m_csLock);
    // Free has to be called here: once this destructor has ended, a virtual call from the base
    // destructor no longer reaches this override.
    if (m_lAllocated > 0) {
        Free();
    }
}

HRESULT CMemAllocator::Create(IMemAllocator** ppAllocator) {
    if (ppAllocator == nullptr) {
        return E_POINTER;
    }
    *ppAllocator = nullptr;
    HRESULT hr = S_OK;
    CMemAllocator* allocator =
        new (std::nothrow) CMemAllocator(TEXT("CMemAllocator"), nullptr, &hr);
    if (allocator == nullptr) {
        return E_OUTOFMEMORY;
    }
    if (FAILED(hr)) {
        delete allocator;
        return hr;
    }
    return allocator->NonDelegatingQueryInterface(IID_IMemAllocator,
                                                  reinterpret_cast<void**>(ppAllocator));
}

STDMETHODIMP CMemAllocator::SetProperties(ALLOCATOR_PROPERTIES* pRequest,
                                          ALLOCATOR_PROPERTIES* pActual) {
    if (pRequest == nullptr || pActual == nullptr) {
        return E_POINTER;
    }
    // Checked before Stride, which divides by the alignment, and needed by the address mask in
    // Alloc.
    if (!IsPowerOfTwo(pRequest->cbAlign)) {
        return VFW_E_BADALIGN;
    }
    if (pRequest->cBuffers < 0 || pRequest->cbBuffer < 0 || pRequest->cbPrefix < 0) {
        return E_INVALIDARG;
    }
    int64_t stride = Stride(pRequest->cbBuffer, pRequest->cbPrefix, pRequest->cbAlign);
    // The added alignment unit pays for moving the first buffer up to an aligned address. The
    // 64-bit sum cannot overflow: the stride is at most 2^32 and the count is below 2^31.
    if (stride * pRequest->cBuffers + pRequest->cbAlign > kMaxBlockBytes) {
        return E_OUTOFMEMORY;
    }
    ALLOCATOR_PROPERTIES granted = *pRequest;
    // The padding is granted as usable space: a stride of 1008 with prefix 4 grants 1004, and
    // Stride of that size is 1008 again.
    granted.cbBuffer = static_cast<LONG>(stride - pRequest->cbPrefix);
    return CBaseAllocator::SetProperties(&granted, pActual);
}

HRESULT CMemAllocator::Alloc() {
    HRESULT hr = CBaseAllocator::Alloc();
    if (FAILED(hr)) {
        return hr;
    }
    int64_t stride = Stride(m_lSize, m_lPrefix, m_lAlignment);
    size_t bytes = static_cast<size_t>(stride * m_lCount + m_lAlignment);
    m_pBlock = new (std::nothrow) BYTE[bytes];
    if (m_pBlock == nullptr) {
        return E_OUTOFMEMORY;
    }
    uintptr_t base = reinterpret_cast<uintptr_t>(m_pBlock);
    // With alignment 16, a block at 0x1009 gives (0x1009 + 15) & ~15 = 0x1010, so the first 7
    // bytes are left unused.
    uintptr_t aligned = (base + m_lAlignment - 1) & ~static_cast<uintptr_t>(m_lAlignment - 1);
    BYTE* next = m_pBlock + (aligned - base);
    for (LONG i = 0; i < m_lCount; ++i) {
        CMediaSample* sample = new (std::nothrow) CMediaSample(this, next + m_lPrefix, m_lSize);
        if (sample == nullptr) {
            // Deletes the samples already put on the free list, then the block.
            Free();
            return E_OUTOFMEMORY;
        }
        AddFree(sample);
        ++m_lAllocated;
        next += stride;
    }
    return S_OK;
}

// Deletes only the samples on the free list and then the block their buffers lie in, so no sample
// may still be in use elsewhere.
void CMemAllocator::Free() {
    CMediaSample* sample = TakeFreeList();
    while (sample != nullptr) {
        // Read before the delete, which destroys the link.
        CMediaSample* next = sample->m_pNext;
        delete sample;
        sample = next;
    }
    m_lAllocated = 0;
    delete[] m_pBlock;
    m_pBlock = nullptr;
}
