// CMemAllocator: a CBaseAllocator whose samples share one block of process memory,
// each buffer placed so that buffer minus prefix is aligned.
#pragma once

#include "baseclasses/base_allocator.h"

class CMemAllocator : public CBaseAllocator {
public:
    CMemAllocator(const TCHAR* name, IUnknown* outer, HRESULT* phr);
    ~CMemAllocator() override;

    // A new allocator with one reference, as IMemAllocator.
    static HRESULT Create(IMemAllocator** ppAllocator);

    // VFW_E_BADALIGN unless cbAlign is a power of two; the granted size is cbBuffer
    // rounded up so that prefix plus buffer fills whole alignment units.
    STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* pRequest,
                               ALLOCATOR_PROPERTIES* pActual) override;

protected:
    HRESULT Alloc() override;
    void Free() override;

private:
    BYTE* m_pBlock = nullptr;
};
