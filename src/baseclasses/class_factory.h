// CFactoryTemplate and CClassFactory: a module's table of creatable classes and the
// class factory that DllGetClassObject hands out for one row of it.
//
// A module that uses the entry routines (dll_entry.h) defines the table as
//   CFactoryTemplate g_Templates[] = {...};  int g_cTemplates = ...;
#pragma once

#include <windows.h>
#include <unknwn.h>

#include "baseclasses/setup_records.h"
#include "baseclasses/unknown.h"

// Makes a new object of the row's class, aggregated by `outer` when it is not null. A
// null answer with *phr untouched counts as E_OUTOFMEMORY; an object answered with a
// failure in *phr is deleted by the caller.
typedef CUnknown*(WINAPI* LPFNNewCOMObject)(IUnknown* outer, HRESULT* phr);
// Called with TRUE when the module loads and FALSE when it unloads.
typedef void(WINAPI* LPFNInitRoutine)(BOOL bLoading, const CLSID* rclsid);

class CFactoryTemplate {
public:
    const WCHAR* m_Name;
    const CLSID* m_ClsID;
    LPFNNewCOMObject m_lpfnNew;
    LPFNInitRoutine m_lpfnInit;                       // may be null
    const AMOVIESETUP_FILTER* m_pAMovieSetup_Filter;  // null: no filter registration

    BOOL IsClassID(REFCLSID rclsid) const { return IsEqualCLSID(*m_ClsID, rclsid); }
    CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr) const { return m_lpfnNew(outer, phr); }
};

extern CFactoryTemplate g_Templates[];
extern int g_cTemplates;

// The factory of one template row. It is a live object of the module while it exists,
// and LockServer holds the module too.
class CClassFactory : public IClassFactory, public CUnknown {
public:
    explicit CClassFactory(const CFactoryTemplate* pTemplate);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // An outer object may ask only for IUnknown (CLASS_E_NOAGGREGATION otherwise).
    STDMETHODIMP CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv) override;
    STDMETHODIMP LockServer(BOOL fLock) override;

    // Whether any LockServer(TRUE) of this module is still outstanding.
    static BOOL IsLocked();

private:
    const CFactoryTemplate* const m_pTemplate;
};
