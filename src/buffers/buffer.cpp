/*
 * Binds the byte buffer to the C runtime heap and adds one owned, optional second buffer. That
 * buffer is created on the first SetAttached with data, reused by later ones, and deleted with its
 * owner or by Free.
 */
#include "buffers/buffer.h"

#include <cstdlib>
#include <new>

namespace {

void CrtFree(void* block) {
    std::free(block);
}
void* CrtRealloc(void* block, int size) {
    return std::realloc(block, static_cast<size_t>(size));
}

}  // namespace

CBuffer::CBuffer() : CBaseBuffer(CrtFree, CrtRealloc), m_pAttached(nullptr) {}

CBuffer::~CBuffer() {
    // The base destructor calls this again, finds a null block and frees nothing twice.
    CBaseBuffer::Free();
    delete m_pAttached;
    m_pAttached = nullptr;
}

void CBuffer::Free() {
    CBaseBuffer::Free();
    delete m_pAttached;
    m_pAttached = nullptr;
}

HRESULT CBuffer::Swap(CBuffer* other) {
    // A null other fails here, before its m_pAttached is read.
    HRESULT hr = CBaseBuffer::Swap(other);
    if (FAILED(hr))
        return hr;
    CBuffer* attached = m_pAttached;
    m_pAttached = other->m_pAttached;
    other->m_pAttached = attached;
    return S_OK;
}

HRESULT CBuffer::SetAttached(const void* p, int n) {
    if (!p || n == 0) {
        delete m_pAttached;
        m_pAttached = nullptr;
        return S_OK;
    }
    if (n < 0)
        return E_INVALIDARG;
    if (!m_pAttached) {
        m_pAttached = new (std::nothrow) CBuffer;
        if (!m_pAttached)
            return E_OUTOFMEMORY;
    }
    // If this fails, an attached buffer that already existed keeps its old content, and a new one
    // stays attached but empty.
    return m_pAttached->Assign(p, n);
}

HRESULT CBuffer::GetAttached(const BYTE** ppData, int* pnSize) const {
    if (ppData)
        *ppData = m_pAttached ? m_pAttached->m_pData : nullptr;
    if (pnSize)
        *pnSize = m_pAttached ? m_pAttached->m_nSize : 0;
    return S_OK;
}
