/*
 * Walks a filter's pins by index, giving out referenced IPin pointers. Next, Skip and Clone first
 * compare the filter's pin version with the one noted at construction or Reset, and refuse to go
 * on when they differ. The filter stays referenced as long as the enumerator lives.
 */
#include "baseclasses/enum_pins.h"

#include <new>

#include "baseclasses/base_filter.h"
#include "baseclasses/base_pin.h"

CEnumPins::CEnumPins(CBaseFilter* filter, const CEnumPins* other)
    : CUnknown(TEXT("CEnumPins"), nullptr), m_pFilter(filter) {
    m_pFilter->AddRef();
    if (other != nullptr) {
        m_Position = other->m_Position;
        m_Version = other->m_Version;
    } else {
        m_Version = m_pFilter->GetPinVersion();
    }
}

CEnumPins::~CEnumPins() {
    m_pFilter->Release();
}

STDMETHODIMP CEnumPins::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    if (riid == IID_IEnumPins) {
        return GetInterface(static_cast<IEnumPins*>(this), ppv);
    }
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

BOOL CEnumPins::AreWeOutOfSync() const {
    return m_pFilter->GetPinVersion() != m_Version;
}

STDMETHODIMP CEnumPins::Next(ULONG cPins, IPin** ppPins, ULONG* pcFetched) {
    if (ppPins == nullptr) {
        return E_POINTER;
    }
    if (pcFetched == nullptr && cPins != 1) {
        return E_INVALIDARG;
    }
    if (pcFetched != nullptr) {
        *pcFetched = 0;
    }
    if (AreWeOutOfSync()) {
        return VFW_E_ENUM_OUT_OF_SYNC;
    }
    ULONG fetched = 0;
    int count = m_pFilter->GetPinCount();
    while (fetched < cPins && m_Position < count) {
        // The position moves on even when GetPin gives null, so an empty slot is passed over and
        // not counted as fetched. With slots A, null, B, a call for 2 pins returns A and B and
        // leaves the position at 3.
        CBasePin* pin = m_pFilter->GetPin(m_Position++);
        if (pin == nullptr) {
            continue;
        }
        // This reference belongs to the caller, who must release each pin received.
        pin->AddRef();
        ppPins[fetched++] = pin;
    }
    if (pcFetched != nullptr) {
        *pcFetched = fetched;
    }
    return fetched == cPins ? S_OK : S_FALSE;
}

STDMETHODIMP CEnumPins::Skip(ULONG cPins) {
    if (AreWeOutOfSync()) {
        return VFW_E_ENUM_OUT_OF_SYNC;
    }
    int left = m_pFilter->GetPinCount() - m_Position;
    // The sign is tested before the cast, because a negative remainder would turn into a huge
    // ULONG. With 5 pins and the position at 3, Skip(4) finds 2 left, stops at 5 and answers
    // S_FALSE.
    if (left < 0 || cPins > static_cast<ULONG>(left)) {
        m_Position += left > 0 ? left : 0;
        return S_FALSE;
    }
    m_Position += static_cast<int>(cPins);
    return S_OK;
}

STDMETHODIMP CEnumPins::Reset() {
    m_Position = 0;
    m_Version = m_pFilter->GetPinVersion();
    return S_OK;
}

STDMETHODIMP CEnumPins::Clone(IEnumPins** ppEnum) {
    if (ppEnum == nullptr) {
        return E_POINTER;
    }
    *ppEnum = nullptr;
    if (AreWeOutOfSync()) {
        return VFW_E_ENUM_OUT_OF_SYNC;
    }
    CEnumPins* clone = new (std::nothrow) CEnumPins(m_pFilter, this);
    if (clone == nullptr) {
        return E_OUTOFMEMORY;
    }
    return clone->NonDelegatingQueryInterface(IID_IEnumPins, reinterpret_cast<void**>(ppEnum));
}
