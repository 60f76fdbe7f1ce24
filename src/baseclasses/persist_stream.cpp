/*
 * Saves and loads an object as a fixed-width text version header followed by data that a deriving
 * class reads and writes through virtual hooks. Save and Load handle the header with WriteInt and
 * ReadInt, then call the hook; the dirty flag is cleared only after both steps succeed. The
 * default hooks store nothing, which leaves a header with version 0.
 */
#include "baseclasses/persist_stream.h"

#include <climits>

CPersistStream::CPersistStream(IUnknown*, HRESULT*) : m_fDirty(FALSE), m_dwFileVersion(0) {}

CPersistStream::~CPersistStream() = default;

STDMETHODIMP CPersistStream::IsDirty() {
    return m_fDirty ? S_OK : S_FALSE;
}

STDMETHODIMP CPersistStream::Load(IStream* pStm) {
    if (!pStm)
        return E_POINTER;
    int version = 0;
    HRESULT hr = ReadInt(pStm, &version);
    if (FAILED(hr))
        return hr;
    // Stored before the hook runs, so that ReadFromStream can consult FileVersion() and choose a
    // layout. The cast restores versions above INT_MAX, which Save writes as negative numbers.
    m_dwFileVersion = static_cast<DWORD>(version);
    hr = ReadFromStream(pStm);
    if (SUCCEEDED(hr))
        m_fDirty = FALSE;
    return hr;
}

STDMETHODIMP CPersistStream::Save(IStream* pStm, BOOL fClearDirty) {
    if (!pStm)
        return E_POINTER;
    HRESULT hr = WriteInt(pStm, static_cast<int>(GetSoftwareVersion()));
    if (FAILED(hr))
        return hr;
    hr = WriteToStream(pStm);
    if (FAILED(hr))
        return hr;
    // A caller saving a copy passes FALSE, and the object still counts as changed.
    if (fClearDirty)
        m_fDirty = FALSE;
    return S_OK;
}

STDMETHODIMP CPersistStream::GetSizeMax(ULARGE_INTEGER* pcbSize) {
    if (!pcbSize)
        return E_POINTER;
    const int extra = SizeMax();
    // The header always counts; a negative SizeMax is taken as 0, since the unsigned conversion
    // would make it enormous.
    pcbSize->QuadPart = kStreamIntBytes + static_cast<ULONGLONG>(extra < 0 ? 0 : extra);
    return S_OK;
}

HRESULT CPersistStream::WriteToStream(IStream*) {
    return S_OK;
}

HRESULT CPersistStream::ReadFromStream(IStream*) {
    return S_OK;
}

int CPersistStream::SizeMax() {
    return 0;
}

DWORD CPersistStream::GetSoftwareVersion() {
    return 0;
}

// Fills the field from the right: for -42 the digits go to indexes 10 and 9, the sign to 8, and
// blanks to 0 through 7.
HRESULT WriteInt(IStream* pStream, int n) {
    WCHAR text[12];
    // Widened so that INT_MIN can be negated; its sign and ten digits fill the 11 places exactly.
    long long value = n;
    const bool negative = value < 0;
    if (negative)
        value = -value;
    int at = 10;
    do {
        text[at--] = static_cast<WCHAR>(L'0' + value % 10);
        value /= 10;
    } while (value > 0 && at >= 0);
    if (negative && at >= 0)
        text[at--] = L'-';
    while (at >= 0)
        text[at--] = L' ';
    text[11] = L' ';
    ULONG written = 0;
    const HRESULT hr = pStream->Write(text, kStreamIntBytes, &written);
    if (FAILED(hr))
        return hr;
    // A stream may report success after a short write, so the count is checked too.
    return written == kStreamIntBytes ? S_OK : STG_E_MEDIUMFULL;
}

HRESULT ReadInt(IStream* pStream, int* n) {
    WCHAR text[12];
    ULONG got = 0;
    const HRESULT hr = pStream->Read(text, kStreamIntBytes, &got);
    if (FAILED(hr))
        return hr;
    if (got != kStreamIntBytes || text[11] != L' ')
        return E_FAIL;
    int i = 0;
    while (i < 11 && text[i] == L' ')
        ++i;
    bool negative = false;
    if (i < 11 && text[i] == L'-') {
        negative = true;
        ++i;
    }
    // Rejects a field that is all blanks, or whose only character is a '-' in the last place.
    if (i == 11)
        return E_FAIL;
    // At most 11 digits are read, which cannot overflow 64 bits. The range check comes afterwards:
    // 4294967295 is accepted and becomes -1, while 4294967296 fails.
    long long value = 0;
    for (; i < 11; ++i) {
        if (text[i] < L'0' || text[i] > L'9')
            return E_FAIL;
        value = value * 10 + (text[i] - L'0');
    }
    if (negative)
        value = -value;
    // The field may hold an unsigned 32-bit value written as its signed form or not.
    if (value < INT_MIN || value > UINT_MAX)
        return E_FAIL;
    *n = static_cast<int>(static_cast<unsigned int>(static_cast<long long>(value) & 0xFFFFFFFF));
    return S_OK;
}
