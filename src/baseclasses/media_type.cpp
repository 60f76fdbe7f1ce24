/*
 * Manages an AM_MEDIA_TYPE as an owning value: construction starts from an initialised empty type,
 * assignment makes a deep copy, and destruction frees what is held. The format block comes from
 * the task allocator, and cbFormat and pbFormat change together so that the length matches the
 * block. Code that replaces the block allocates the new one before giving up the old.
 */
#include "baseclasses/media_type.h"

#include <cstring>

#include "baseclasses/task_mem.h"
#include "platform/dshow_guids.h"

CMediaType::CMediaType() {
    InitMediaType();
}

CMediaType::CMediaType(const GUID* type) {
    InitMediaType();
    majortype = *type;
}

CMediaType::CMediaType(const AM_MEDIA_TYPE& other, HRESULT* phr) {
    InitMediaType();
    HRESULT hr = CopyMediaType(this, &other);
    // *phr is written only on failure, so the caller must set it to a success code beforehand.
    if (phr != nullptr && FAILED(hr)) {
        *phr = hr;
    }
}

CMediaType::CMediaType(const CMediaType& other, HRESULT* phr)
    : CMediaType(static_cast<const AM_MEDIA_TYPE&>(other), phr) {}

CMediaType::~CMediaType() {
    FreeMediaType(*this);
}

CMediaType& CMediaType::operator=(const CMediaType& other) {
    Set(other);
    return *this;
}

CMediaType& CMediaType::operator=(const AM_MEDIA_TYPE& other) {
    Set(other);
    return *this;
}

HRESULT CMediaType::Set(const CMediaType& other) {
    return Set(static_cast<const AM_MEDIA_TYPE&>(other));
}

HRESULT CMediaType::Set(const AM_MEDIA_TYPE& other) {
    // Without this test, assigning a type to itself would free the format block before copying
    // from it.
    if (&other == this) {
        return S_OK;
    }
    FreeMediaType(*this);
    return CopyMediaType(this, &other);
}

BOOL CMediaType::IsValid() const {
    return majortype != GUID_NULL;
}

// As the base classes do, the subtype is not looked at.
BOOL CMediaType::IsPartiallySpecified() const {
    return majortype == GUID_NULL || formattype == GUID_NULL;
}

ULONG CMediaType::GetSampleSize() const {
    return bFixedSizeSamples ? lSampleSize : 0;
}

void CMediaType::SetSampleSize(ULONG size) {
    if (size == 0) {
        SetVariableSize();
        return;
    }
    bFixedSizeSamples = TRUE;
    lSampleSize = size;
}

BOOL CMediaType::SetFormat(const BYTE* format, ULONG length) {
    if (length == 0) {
        ResetFormatBuffer();
        return TRUE;
    }
    // An equal length reuses the block. memmove is needed because `format` may be that same block.
    if (pbFormat != nullptr && cbFormat == length) {
        std::memmove(pbFormat, format, length);
        return TRUE;
    }
    // The old block is freed only after the copy: `format` may point into it.
    BYTE* block = static_cast<BYTE*>(VtTaskMemAlloc(length));
    if (block == nullptr) {
        return FALSE;
    }
    std::memcpy(block, format, length);
    ResetFormatBuffer();
    cbFormat = length;
    pbFormat = block;
    return TRUE;
}

void CMediaType::ResetFormatBuffer() {
    if (pbFormat != nullptr) {
        VtTaskMemFree(pbFormat);
    }
    cbFormat = 0;
    pbFormat = nullptr;
}

BYTE* CMediaType::AllocFormatBuffer(ULONG length) {
    if (length == 0) {
        return nullptr;
    }
    if (pbFormat != nullptr && cbFormat == length) {
        return pbFormat;
    }
    BYTE* block = static_cast<BYTE*>(VtTaskMemAlloc(length));
    if (block == nullptr) {
        return nullptr;
    }
    ResetFormatBuffer();
    cbFormat = length;
    pbFormat = block;
    return block;
}

BYTE* CMediaType::ReallocFormatBuffer(ULONG length) {
    if (length == 0) {
        return nullptr;
    }
    if (pbFormat != nullptr && cbFormat == length) {
        return pbFormat;
    }
    BYTE* block = static_cast<BYTE*>(VtTaskMemAlloc(length));
    if (block == nullptr) {
        return nullptr;
    }
    // Growing from 40 to 88 bytes keeps all 40 and leaves the last 48 uninitialised; shrinking
    // from 88 to 40 keeps the first 40.
    if (pbFormat != nullptr) {
        std::memcpy(block, pbFormat, cbFormat < length ? cbFormat : length);
    }
    ResetFormatBuffer();
    cbFormat = length;
    pbFormat = block;
    return block;
}

void CMediaType::InitMediaType() {
    // This overwrites pbFormat and pUnk without freeing them, so a type that holds either must go
    // through FreeMediaType first.
    std::memset(static_cast<AM_MEDIA_TYPE*>(this), 0, sizeof(AM_MEDIA_TYPE));
    bFixedSizeSamples = TRUE;
    lSampleSize = 1;
}
