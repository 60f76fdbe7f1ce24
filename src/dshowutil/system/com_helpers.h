// Small COM and message-loop conveniences of the filter library.
#pragma once

#include <strmif.h>

// The media time (100 ns units) as a frame number of the object's IMediaSeeking; the
// low 32 bits of the converted value. E_UNEXPECTED for a null object.
HRESULT MediaTimeToFrame(IUnknown* object, LONGLONG time, LONG* frame);

// QueryService through the object's site, or through the object itself when the site
// is no service provider.
HRESULT QueryServiceFromSite(IUnknown* object, REFGUID service, REFIID riid, void** out);

// AddRef's answer, then Release: one more than the references held; diagnostics only.
ULONG GetRefCount(IUnknown* object);

// The reserved message of the library's windows.
constexpr UINT kReservedMessage = WM_USER + 1000;
// Dispatches every waiting kReservedMessage of the calling thread; other messages stay.
int PumpReservedMessages();

// CoInitializeEx(NULL, COINIT_MULTITHREADED); balance it with CoUninitialize.
HRESULT InitComMultithreaded();
