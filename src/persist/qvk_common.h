// IQVKCommon: the common automation interface of the library's filters, used through its
// vtable (the module carries no type library). IQVKCommon1 holds the named methods,
// IQVKCommon adds the reserved slots behind them.
#pragma once

#include <windows.h>
#include <oleauto.h>

// {6B1D3C52-8E0A-4F7B-9C21-3A5D7E9F1B01}
inline constexpr GUID IID_IQVKCommon1 = {
    0x6b1d3c52, 0x8e0a, 0x4f7b, {0x9c, 0x21, 0x3a, 0x5d, 0x7e, 0x9f, 0x1b, 0x01}};
// {6B1D3C52-8E0A-4F7B-9C21-3A5D7E9F1B02}
inline constexpr GUID IID_IQVKCommon = {
    0x6b1d3c52, 0x8e0a, 0x4f7b, {0x9c, 0x21, 0x3a, 0x5d, 0x7e, 0x9f, 0x1b, 0x02}};

// Declares the calls through which a client reads a filter's name, pins and picture size and has
// its settings saved or loaded. Without a type library the order of declaration is the contract:
// IDispatch fills vtable slots 0 to 6, so get_FilterName is slot 7 and get_InputHeight slot 24.
// Inserting, removing or reordering a method breaks callers already built against this layout.
struct IQVKCommon1 : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_FilterName(BSTR* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE SaveToFile(BSTR path) = 0;
    virtual HRESULT STDMETHODCALLTYPE LoadFromFile(BSTR path) = 0;
    virtual HRESULT STDMETHODCALLTYPE LoadFromRegistry() = 0;
    virtual HRESULT STDMETHODCALLTYPE SaveToRegistry() = 0;
    // No length is passed, so the block itself must show where the settings end.
    virtual HRESULT STDMETHODCALLTYPE LoadFromMemory(const BYTE* block) = 0;
    virtual HRESULT STDMETHODCALLTYPE SaveToMemory(BYTE* block, long* size) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_GraphState(long* state) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_InputPinCount(long* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_OutputPinCount(long* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_InputPinName(long index, BSTR* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_OutputPinName(long index, BSTR* name) = 0;
    // VARIANT_TRUE is -1, not 1, so compare the answer with VARIANT_FALSE.
    virtual HRESULT STDMETHODCALLTYPE get_InputPinConnected(long index, VARIANT_BOOL* yes) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_OutputPinConnected(long index, VARIANT_BOOL* yes) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_InputPinStreamCount(long index, long* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_OutputPinStreamCount(long index, long* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_InputWidth(long index, long* width) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_InputHeight(long index, long* height) = 0;

protected:
    // Protected and not virtual: clients cannot delete through the interface and must use Release,
    // and no destructor entry shifts the slots behind.
    ~IQVKCommon1() = default;
};

// The number in each name is its vtable slot, 25 to 37, directly after the 18 methods of
// IQVKCommon1. Keep the two pointer-sized parameters as well: under 32-bit stdcall the callee
// removes its arguments, so caller and implementation must agree on their size.
struct IQVKCommon : public IQVKCommon1 {
    virtual HRESULT STDMETHODCALLTYPE Reserved25(LONG_PTR a, LONG_PTR b) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved26(LONG_PTR a, LONG_PTR b) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved27(LONG_PTR a, LONG_PTR b) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved28(LONG_PTR a, LONG_PTR b) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved29(LONG_PTR a, LONG_PTR b) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved30(LONG_PTR a, LONG_PTR b) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved31(LONG_PTR a, LONG_PTR b) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved32(LONG_PTR a, LONG_PTR b) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved33(LONG_PTR a, LONG_PTR b) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved34(LONG_PTR a, LONG_PTR b) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved35(LONG_PTR a, LONG_PTR b) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved36(LONG_PTR a, LONG_PTR b) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved37(LONG_PTR a, LONG_PTR b) = 0;

protected:
    ~IQVKCommon() = default;
};
