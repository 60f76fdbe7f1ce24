// CEnumPins: IEnumPins over a CBaseFilter's pins. It holds a reference to the
// filter, and goes out of sync (VFW_E_ENUM_OUT_OF_SYNC) when the filter's pin
// version changes, until Reset.
#pragma once

#include <windows.h>
#include <strmif.h>

#include "baseclasses/dshow_constants.h"

#include "baseclasses/unknown.h"

class CBaseFilter;

class CEnumPins : public CUnknown, public IEnumPins {
public:
    // A fresh enumerator, or one at the position and version of `other` (Clone).
    CEnumPins(CBaseFilter* filter, const CEnumPins* other);
    ~CEnumPins() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // pcFetched may be null only when cPins is 1.
    STDMETHODIMP Next(ULONG cPins, IPin** ppPins, ULONG* pcFetched) override;
    // S_FALSE when fewer than cPins pins were left.
    STDMETHODIMP Skip(ULONG cPins) override;
    STDMETHODIMP Reset() override;
    STDMETHODIMP Clone(IEnumPins** ppEnum) override;

private:
    BOOL AreWeOutOfSync() const;

    CBaseFilter* const m_pFilter;  // owned reference
    int m_Position = 0;
    LONG m_Version = 0;
};
