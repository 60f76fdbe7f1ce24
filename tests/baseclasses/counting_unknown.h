// An IUnknown that only counts its references, for the Windows build's tests of
// the pUnk that media types carry.
#pragma once

#include <windows.h>
#include <unknwn.h>

class CountingUnknown : public IUnknown {
public:
    STDMETHODIMP QueryInterface(REFIID, void** ppv) override {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override { return --m_refs; }

    ULONG m_refs = 1;  // the test's own
};
