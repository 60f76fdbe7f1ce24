// CPersistStream: IPersistStream for a filter. A saved object is a version header (the
// version as 11 UTF-16 decimal characters and one space) followed by what WriteToStream
// writes; loading reads the header and hands the rest to ReadFromStream. The deriving
// class supplies IUnknown and GetClassID.
#pragma once

#include <windows.h>
#include <objidl.h>

class CPersistStream : public IPersistStream {
public:
    CPersistStream(IUnknown* owner, HRESULT* phr);
    virtual ~CPersistStream();

    STDMETHODIMP IsDirty() override;
    STDMETHODIMP Load(IStream* pStm) override;
    STDMETHODIMP Save(IStream* pStm, BOOL fClearDirty) override;
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER* pcbSize) override;

    // The object's data after the header; nothing by default.
    virtual HRESULT WriteToStream(IStream* pStream);
    virtual HRESULT ReadFromStream(IStream* pStream);
    // Bytes WriteToStream writes at most.
    virtual int SizeMax();
    // The version written into the header.
    virtual DWORD GetSoftwareVersion();

    // The version in the header of the last load (the software version before one).
    DWORD FileVersion() const { return m_dwFileVersion; }
    void SetDirty(BOOL dirty) { m_fDirty = dirty; }

protected:
    BOOL m_fDirty;
    DWORD m_dwFileVersion;
};

// The header's integer form: 11 UTF-16 characters of decimal digits (right-aligned,
// blanks in front, a '-' for a negative value) and one blank.
constexpr ULONG kStreamIntBytes = 12 * sizeof(WCHAR);
HRESULT WriteInt(IStream* pStream, int n);
// E_FAIL (and *n untouched) for a stream that ends early or a field that is no integer.
HRESULT ReadInt(IStream* pStream, int* n);
