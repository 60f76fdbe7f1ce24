// CBuffer: the byte buffer on the standard library heap, with an optional attached
// second buffer that it owns.
#pragma once

#include "buffers/base_buffer.h"

class CBuffer : public CBaseBuffer {
public:
    CBuffer();
    ~CBuffer() override;

    // Releases the block and deletes the attached buffer.
    void Free() override;
    // Exchanges the content and the attached buffers.
    HRESULT Swap(CBuffer* other);

    // p NULL or n 0 deletes the attached buffer; else it gets a copy of the n bytes.
    HRESULT SetAttached(const void* p, int n);
    HRESULT GetAttached(const BYTE** ppData, int* pnSize) const;

    CBuffer* m_pAttached;
};
