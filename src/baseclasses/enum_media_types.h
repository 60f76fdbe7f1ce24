// CEnumMediaTypes: IEnumMediaTypes over a pin's GetMediaType(position) list, which
// ends at the first position that does not answer S_OK. It holds a reference to the
// pin, and goes out of sync (VFW_E_ENUM_OUT_OF_SYNC) when the pin's type version
// changes, until Reset.
#pragma once

#include <windows.h>
#include <strmif.h>

#include "baseclasses/dshow_constants.h"

#include "baseclasses/unknown.h"

class CBasePin;

class CEnumMediaTypes : public CUnknown, public IEnumMediaTypes {
public:
    // A fresh enumerator, or one at the position and version of `other` (Clone).
    CEnumMediaTypes(CBasePin* pin, const CEnumMediaTypes* other);
    ~CEnumMediaTypes() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // Each type is task-allocated (free it with DeleteMediaType). pcFetched may be
    // null only when cMediaTypes is 1.
    STDMETHODIMP Next(ULONG cMediaTypes, AM_MEDIA_TYPE** ppMediaTypes, ULONG* pcFetched) override;
    // S_FALSE when fewer than cMediaTypes types were left.
    STDMETHODIMP Skip(ULONG cMediaTypes) override;
    STDMETHODIMP Reset() override;
    STDMETHODIMP Clone(IEnumMediaTypes** ppEnum) override;

private:
    BOOL AreWeOutOfSync() const;

    CBasePin* const m_pPin;  // owned reference
    int m_Position = 0;
    LONG m_Version = 0;
};
