/*
 * Walks a pin's media types by position, asking the pin for one type at a time and handing the
 * caller task-allocated copies. The pin's type version, noted at construction or Reset, is
 * compared before Next, Skip and Clone do any work, so a position is not applied to a list that
 * has changed. The enumerator keeps its pin referenced for its whole life.
 */
#include "baseclasses/enum_media_types.h"

#include <new>

#include "baseclasses/base_pin.h"
#include "baseclasses/media_type.h"

CEnumMediaTypes::CEnumMediaTypes(CBasePin* pin, const CEnumMediaTypes* other)
    : CUnknown(TEXT("CEnumMediaTypes"), nullptr), m_pPin(pin) {
    m_pPin->AddRef();
    if (other != nullptr) {
        m_Position = other->m_Position;
        m_Version = other->m_Version;
    } else {
        m_Version = m_pPin->GetMediaTypeVersion();
    }
}

CEnumMediaTypes::~CEnumMediaTypes() {
    m_pPin->Release();
}

STDMETHODIMP CEnumMediaTypes::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    if (riid == IID_IEnumMediaTypes) {
        return GetInterface(static_cast<IEnumMediaTypes*>(this), ppv);
    }
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

BOOL CEnumMediaTypes::AreWeOutOfSync() const {
    return m_pPin->GetMediaTypeVersion() != m_Version;
}

STDMETHODIMP CEnumMediaTypes::Next(ULONG cMediaTypes, AM_MEDIA_TYPE** ppMediaTypes,
                                   ULONG* pcFetched) {
    if (ppMediaTypes == nullptr) {
        return E_POINTER;
    }
    if (pcFetched == nullptr && cMediaTypes != 1) {
        return E_INVALIDARG;
    }
    if (pcFetched != nullptr) {
        *pcFetched = 0;
    }
    if (AreWeOutOfSync()) {
        return VFW_E_ENUM_OUT_OF_SYNC;
    }
    ULONG fetched = 0;
    HRESULT result = S_OK;
    while (fetched < cMediaTypes) {
        CMediaType mt;
        if (m_pPin->GetMediaType(m_Position, &mt) != S_OK) {
            break;
        }
        AM_MEDIA_TYPE* copy = CreateMediaType(&mt);
        if (copy == nullptr) {
            // The position stays, so the type can be asked for again.
            result = E_OUTOFMEMORY;
            break;
        }
        ++m_Position;
        ppMediaTypes[fetched++] = copy;
    }
    if (pcFetched != nullptr) {
        *pcFetched = fetched;
    }
    // A failed copy is reported only when nothing was delivered. If 3 types are wanted and the
    // second copy fails, the caller gets 1 type and S_FALSE, and the next call starts at the type
    // that failed.
    if (FAILED(result) && fetched == 0) {
        return result;
    }
    return fetched == cMediaTypes ? S_OK : S_FALSE;
}

STDMETHODIMP CEnumMediaTypes::Skip(ULONG cMediaTypes) {
    if (AreWeOutOfSync()) {
        return VFW_E_ENUM_OUT_OF_SYNC;
    }
    // The list's length shows only by asking, so each skipped position is probed. Skip(5) with 2
    // types left moves the position by 2 and answers S_FALSE.
    while (cMediaTypes > 0) {
        CMediaType mt;
        if (m_pPin->GetMediaType(m_Position, &mt) != S_OK) {
            return S_FALSE;
        }
        ++m_Position;
        --cMediaTypes;
    }
    return S_OK;
}

STDMETHODIMP CEnumMediaTypes::Reset() {
    m_Position = 0;
    m_Version = m_pPin->GetMediaTypeVersion();
    return S_OK;
}

STDMETHODIMP CEnumMediaTypes::Clone(IEnumMediaTypes** ppEnum) {
    if (ppEnum == nullptr) {
        return E_POINTER;
    }
    *ppEnum = nullptr;
    if (AreWeOutOfSync()) {
        return VFW_E_ENUM_OUT_OF_SYNC;
    }
    // The clone takes over position and version, then holds its own reference to the pin, so
    // either enumerator may be released first.
    CEnumMediaTypes* clone = new (std::nothrow) CEnumMediaTypes(m_pPin, this);
    if (clone == nullptr) {
        return E_OUTOFMEMORY;
    }
    return clone->NonDelegatingQueryInterface(IID_IEnumMediaTypes,
                                              reinterpret_cast<void**>(ppEnum));
}
