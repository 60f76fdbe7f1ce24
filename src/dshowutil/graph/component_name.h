// IComponentName: what a component of this filter family may answer to give the name
// under which it is shown to a user.
#pragma once

#include <windows.h>
#include <unknwn.h>
#include <oleauto.h>

// {138460F9-D426-4212-842B-3A5E76E975CC}
extern const IID IID_IComponentName;

struct IComponentName : public IUnknown {
    // The display name as a new BSTR, which the caller frees with SysFreeString.
    virtual HRESULT STDMETHODCALLTYPE GetName(BSTR* name) = 0;
};
