/*
 * Holds a reference on the persistence back end for an archive's lifetime, and turns failed
 * HRESULTs into exceptions.
 */
#include "persist/persistence.h"

// A null version pointer counts as version 0.
CNXArchive::CNXArchive(INXPersistence* backend, int mode, BYTE* version)
    : m_bVersion(version ? *version : 0), m_nMode(mode), m_pPersistence(backend) {
    if (m_pPersistence)
        m_pPersistence->AddRef();
}

CNXArchive::~CNXArchive() {
    if (m_pPersistence)
        m_pPersistence->Release();
}

CNXHRFailedException::~CNXHRFailedException() = default;

HRESULT ThrowIfFailed(HRESULT hr) {
    if (FAILED(hr))
        throw CNXHRFailedException(hr);
    return hr;
}
