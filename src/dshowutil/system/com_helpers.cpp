#include "dshowutil/system/com_helpers.h"

#include <objbase.h>
#include <ocidl.h>
#include <servprov.h>
#include <uuids.h>

#include "baseclasses/com_ptr.h"

HRESULT MediaTimeToFrame(IUnknown* object, LONGLONG time, LONG* frame) {
    if (object == nullptr) {
        return E_UNEXPECTED;
    }
    if (frame == nullptr) {
        return E_POINTER;
    }
    VtComPtr<IMediaSeeking> seeking;
    HRESULT hr = object->QueryInterface(IID_IMediaSeeking, seeking.OutVoid());
    if (FAILED(hr)) {
        return hr;
    }
    LONGLONG converted = 0;
    hr = seeking->ConvertTimeFormat(&converted, &TIME_FORMAT_FRAME, time, &TIME_FORMAT_MEDIA_TIME);
    if (SUCCEEDED(hr)) {
        *frame = (LONG)(converted & 0xFFFFFFFF);
    }
    return hr;
}

HRESULT QueryServiceFromSite(IUnknown* object, REFGUID service, REFIID riid, void** out) {
    if (object == nullptr || out == nullptr) {
        return E_POINTER;
    }
    *out = nullptr;
    VtComPtr<IObjectWithSite> withSite;
    HRESULT hr = object->QueryInterface(IID_IObjectWithSite, withSite.OutVoid());
    if (FAILED(hr)) {
        return hr;
    }
    VtComPtr<IServiceProvider> provider;
    if (FAILED(withSite->GetSite(IID_IServiceProvider, provider.OutVoid())) || !provider) {
        hr = object->QueryInterface(IID_IServiceProvider, provider.OutVoid());
        if (FAILED(hr)) {
            return hr;
        }
    }
    return provider->QueryService(service, riid, out);
}

ULONG GetRefCount(IUnknown* object) {
    if (object == nullptr) {
        return 0;
    }
    ULONG count = object->AddRef();
    object->Release();
    return count;
}

int PumpReservedMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, kReservedMessage, kReservedMessage, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}

HRESULT InitComMultithreaded() {
    return CoInitializeEx(nullptr, COINIT_MULTITHREADED);
}
