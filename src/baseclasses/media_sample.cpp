/*
 * Carries one allocator buffer through its cycle of use, along with the properties that describe
 * its data. Flag bits in m_dwFlags decide whether the stored times, media times and media type
 * count, so setters change value and flag together and getters test the flag first. The same state
 * can be reached through the single-property methods or in bulk through GetProperties and
 * SetProperties. When the last reference goes, the properties are reset and the sample passes back
 * to its allocator instead of deleting itself.
 */
#include "baseclasses/media_sample.h"

#include <cstddef>
#include <cstring>

#include "baseclasses/base_allocator.h"
#include "baseclasses/media_type.h"

namespace {

// A bit of m_dwFlags outside the published AM_SAMPLE_* flags: the media times are set.
constexpr DWORD kMediaTimeValid = 0x20;
// The flags that GetProperties and SetProperties carry.
constexpr DWORD kPropertyFlags =
    AM_SAMPLE_SPLICEPOINT | AM_SAMPLE_PREROLL | AM_SAMPLE_DATADISCONTINUITY |
    AM_SAMPLE_TYPECHANGED | AM_SAMPLE_TIMEVALID | AM_SAMPLE_TIMEDISCONTINUITY |
    AM_SAMPLE_FLUSH_ON_PAUSE | AM_SAMPLE_STOPVALID | AM_SAMPLE_ENDOFSTREAM;

// Whether the field at `offset` of `size` bytes lies inside the first `length` bytes.
bool Covers(DWORD length, size_t offset, size_t size) {
    // For example, lActual is 4 bytes at offset 12, so a length of 16 covers it, while a length of
    // 14 cuts it short and the field is ignored.
    return length >= offset + size;
}

}  // namespace

CMediaSample::CMediaSample(CBaseAllocator* allocator, BYTE* buffer, LONG length)
    : m_pAllocator(allocator), m_pBuffer(buffer), m_cbBuffer(length) {}

CMediaSample::~CMediaSample() {
    DeleteMediaType(m_pMediaType);
}

STDMETHODIMP CMediaSample::QueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    // IMediaSample2 derives from IMediaSample, so one pointer serves all three interfaces.
    if (riid == IID_IUnknown || riid == IID_IMediaSample || riid == IID_IMediaSample2) {
        *ppv = static_cast<IMediaSample2*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CMediaSample::AddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&m_cRef));
}

STDMETHODIMP_(ULONG) CMediaSample::Release() {
    // The count is kept in a local because m_cRef may not be read once the allocator has the
    // sample back.
    LONG count = InterlockedDecrement(&m_cRef);
    if (count == 0) {
        // The reset must come before the hand-over: afterwards the sample may already be in use by
        // another thread.
        ResetProperties();
        // The allocator may free this sample before the call returns.
        m_pAllocator->ReleaseBuffer(this);
    }
    return static_cast<ULONG>(count);
}

// The start, stop and media times keep their old values. Clearing the flags, kMediaTimeValid
// included, is enough to make GetTime and GetMediaTime answer that they are not set.
void CMediaSample::ResetProperties() {
    DeleteMediaType(m_pMediaType);
    m_pMediaType = nullptr;
    m_dwFlags = 0;
    m_dwTypeSpecificFlags = 0;
    m_dwStreamId = AM_STREAM_MEDIA;
    m_lActual = 0;
}

STDMETHODIMP CMediaSample::GetPointer(BYTE** ppBuffer) {
    if (ppBuffer == nullptr) {
        return E_POINTER;
    }
    *ppBuffer = m_pBuffer;
    return S_OK;
}

STDMETHODIMP_(LONG) CMediaSample::GetSize() {
    return m_cbBuffer;
}

STDMETHODIMP CMediaSample::GetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) {
    if (pTimeStart == nullptr || pTimeEnd == nullptr) {
        return E_POINTER;
    }
    if (!(m_dwFlags & AM_SAMPLE_TIMEVALID)) {
        return VFW_E_SAMPLE_TIME_NOT_SET;
    }
    *pTimeStart = m_Start;
    if (!(m_dwFlags & AM_SAMPLE_STOPVALID)) {
        *pTimeEnd = m_Start + 1;
        return VFW_S_NO_STOP_TIME;
    }
    *pTimeEnd = m_End;
    return S_OK;
}

STDMETHODIMP CMediaSample::SetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) {
    // Only the flags are cleared, and a stop time passed along with a null start is ignored.
    if (pTimeStart == nullptr) {
        m_dwFlags &= ~(AM_SAMPLE_TIMEVALID | AM_SAMPLE_STOPVALID);
        return S_OK;
    }
    m_Start = *pTimeStart;
    m_dwFlags |= AM_SAMPLE_TIMEVALID;
    if (pTimeEnd == nullptr) {
        m_dwFlags &= ~AM_SAMPLE_STOPVALID;
    } else {
        m_End = *pTimeEnd;
        m_dwFlags |= AM_SAMPLE_STOPVALID;
    }
    return S_OK;
}

STDMETHODIMP CMediaSample::IsSyncPoint() {
    return FlagAnswer(AM_SAMPLE_SPLICEPOINT);
}

STDMETHODIMP CMediaSample::SetSyncPoint(BOOL bIsSyncPoint) {
    SetFlag(AM_SAMPLE_SPLICEPOINT, bIsSyncPoint);
    return S_OK;
}

STDMETHODIMP CMediaSample::IsPreroll() {
    return FlagAnswer(AM_SAMPLE_PREROLL);
}

STDMETHODIMP CMediaSample::SetPreroll(BOOL bIsPreroll) {
    SetFlag(AM_SAMPLE_PREROLL, bIsPreroll);
    return S_OK;
}

STDMETHODIMP_(LONG) CMediaSample::GetActualDataLength() {
    return m_lActual;
}

STDMETHODIMP CMediaSample::SetActualDataLength(LONG length) {
    // Keeps m_lActual between 0 and the buffer's size; SetProperties makes the same check. A full
    // buffer is allowed, so 4096 passes for a 4096-byte buffer and 4097 does not.
    if (length < 0 || length > m_cbBuffer) {
        return VFW_E_BUFFER_OVERFLOW;
    }
    m_lActual = length;
    return S_OK;
}

// The caller receives a copy of its own, to be freed with DeleteMediaType, so it stays usable
// after the sample has been reset.
STDMETHODIMP CMediaSample::GetMediaType(AM_MEDIA_TYPE** ppMediaType) {
    if (ppMediaType == nullptr) {
        return E_POINTER;
    }
    *ppMediaType = nullptr;
    if (!(m_dwFlags & AM_SAMPLE_TYPECHANGED) || m_pMediaType == nullptr) {
        return S_FALSE;
    }
    *ppMediaType = CreateMediaType(m_pMediaType);
    return *ppMediaType ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CMediaSample::SetMediaType(AM_MEDIA_TYPE* pMediaType) {
    if (pMediaType == nullptr) {
        DeleteMediaType(m_pMediaType);
        m_pMediaType = nullptr;
        m_dwFlags &= ~AM_SAMPLE_TYPECHANGED;
        return S_OK;
    }
    // Copying before freeing means that a failed allocation leaves the old type and its flag in
    // place, and that the sample's own type may be passed in.
    AM_MEDIA_TYPE* copy = CreateMediaType(pMediaType);
    if (copy == nullptr) {
        return E_OUTOFMEMORY;
    }
    DeleteMediaType(m_pMediaType);
    m_pMediaType = copy;
    m_dwFlags |= AM_SAMPLE_TYPECHANGED;
    return S_OK;
}

STDMETHODIMP CMediaSample::IsDiscontinuity() {
    return FlagAnswer(AM_SAMPLE_DATADISCONTINUITY);
}

STDMETHODIMP CMediaSample::SetDiscontinuity(BOOL bDiscontinuity) {
    SetFlag(AM_SAMPLE_DATADISCONTINUITY, bDiscontinuity);
    return S_OK;
}

STDMETHODIMP CMediaSample::GetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) {
    if (pTimeStart == nullptr || pTimeEnd == nullptr) {
        return E_POINTER;
    }
    if (!(m_dwFlags & kMediaTimeValid)) {
        return VFW_E_MEDIA_TIME_NOT_SET;
    }
    *pTimeStart = m_MediaStart;
    *pTimeEnd = m_MediaEnd;
    return S_OK;
}

STDMETHODIMP CMediaSample::SetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) {
    if (pTimeStart == nullptr) {
        m_dwFlags &= ~kMediaTimeValid;
        return S_OK;
    }
    // Media times are set as a pair. A missing end is refused before either value changes, so the
    // earlier pair stays valid.
    if (pTimeEnd == nullptr) {
        return E_POINTER;
    }
    m_MediaStart = *pTimeStart;
    m_MediaEnd = *pTimeEnd;
    m_dwFlags |= kMediaTimeValid;
    return S_OK;
}

STDMETHODIMP CMediaSample::GetProperties(DWORD cbProperties, BYTE* pbProperties) {
    if (cbProperties == 0) {
        return S_OK;
    }
    if (pbProperties == nullptr) {
        return E_POINTER;
    }
    if (cbProperties > sizeof(AM_SAMPLE2_PROPERTIES)) {
        return E_INVALIDARG;
    }
    AM_SAMPLE2_PROPERTIES props;
    props.cbData = sizeof(props);
    props.dwTypeSpecificFlags = m_dwTypeSpecificFlags;
    // The mask keeps the private kMediaTimeValid bit from reaching the caller.
    props.dwSampleFlags = m_dwFlags & kPropertyFlags;
    props.lActual = m_lActual;
    props.tStart = m_Start;
    props.tStop = m_End;
    props.dwStreamId = m_dwStreamId;
    // Unlike GetMediaType, this gives the sample's own pointer, not a copy. The caller must not
    // free it, and it goes stale once the type is replaced or the sample is reset.
    props.pMediaType = (m_dwFlags & AM_SAMPLE_TYPECHANGED) ? m_pMediaType : nullptr;
    props.pbBuffer = m_pBuffer;
    props.cbBuffer = m_cbBuffer;
    // A short request receives just the leading bytes, which may end in the middle of a field;
    // cbData still states the full structure size.
    std::memcpy(pbProperties, &props, cbProperties);
    return S_OK;
}

STDMETHODIMP CMediaSample::SetProperties(DWORD cbProperties, const BYTE* pbProperties) {
    if (cbProperties == 0) {
        return S_OK;
    }
    if (pbProperties == nullptr) {
        return E_POINTER;
    }
    if (cbProperties > sizeof(AM_SAMPLE2_PROPERTIES)) {
        return E_INVALIDARG;
    }
    AM_SAMPLE2_PROPERTIES props;
    // Bytes the caller did not supply become zero, but the Covers tests, not the zeros, decide
    // which fields are applied.
    std::memset(&props, 0, sizeof(props));
    std::memcpy(&props, pbProperties, cbProperties);
    typedef AM_SAMPLE2_PROPERTIES P;
    // Check everything before changing anything, so a refused call leaves the
    // sample as it was.
    if (Covers(cbProperties, offsetof(P, cbData), sizeof(props.cbData)) &&
        props.cbData < cbProperties) {
        return E_INVALIDARG;
    }
    if (Covers(cbProperties, offsetof(P, lActual), sizeof(props.lActual)) &&
        (props.lActual < 0 || props.lActual > m_cbBuffer)) {
        return VFW_E_BUFFER_OVERFLOW;
    }
    if (Covers(cbProperties, offsetof(P, pbBuffer), sizeof(props.pbBuffer)) &&
        props.pbBuffer != m_pBuffer) {
        return E_INVALIDARG;
    }
    if (Covers(cbProperties, offsetof(P, cbBuffer), sizeof(props.cbBuffer)) &&
        props.cbBuffer != m_cbBuffer) {
        return E_INVALIDARG;
    }
    bool setsType = Covers(cbProperties, offsetof(P, pMediaType), sizeof(props.pMediaType));
    bool setsFlags = Covers(cbProperties, offsetof(P, dwSampleFlags), sizeof(props.dwSampleFlags));
    // Setting the type is the one step below that can fail, so it runs before any other field
    // changes. A pointer equal to m_pMediaType, as GetProperties hands out, needs no copy.
    if (setsType && setsFlags && (props.dwSampleFlags & AM_SAMPLE_TYPECHANGED) &&
        props.pMediaType != nullptr && props.pMediaType != m_pMediaType) {
        HRESULT hr = SetMediaType(props.pMediaType);
        if (FAILED(hr)) {
            return hr;
        }
    }
    if (Covers(cbProperties, offsetof(P, dwTypeSpecificFlags), sizeof(props.dwTypeSpecificFlags))) {
        m_dwTypeSpecificFlags = props.dwTypeSpecificFlags;
    }
    if (setsFlags) {
        // The published flags are replaced as a set: a bit missing from the input is cleared. The
        // media time bit is carried over from the sample, since callers can neither see nor set it
        // here.
        DWORD flags = (m_dwFlags & kMediaTimeValid) | (props.dwSampleFlags & kPropertyFlags);
        // A type-changed flag means something only with a type to go with it.
        if (m_pMediaType == nullptr) {
            flags &= ~AM_SAMPLE_TYPECHANGED;
        }
        m_dwFlags = flags;
        // Without the flag a stored type has no meaning, so it is freed, which keeps flag and type
        // in step.
        if (!(flags & AM_SAMPLE_TYPECHANGED)) {
            DeleteMediaType(m_pMediaType);
            m_pMediaType = nullptr;
        }
    }
    if (Covers(cbProperties, offsetof(P, lActual), sizeof(props.lActual))) {
        m_lActual = props.lActual;
    }
    // The times are stored whatever the flags say; whether they count depends on the time bits in
    // m_dwFlags.
    if (Covers(cbProperties, offsetof(P, tStart), sizeof(props.tStart))) {
        m_Start = props.tStart;
    }
    if (Covers(cbProperties, offsetof(P, tStop), sizeof(props.tStop))) {
        m_End = props.tStop;
    }
    if (Covers(cbProperties, offsetof(P, dwStreamId), sizeof(props.dwStreamId))) {
        m_dwStreamId = props.dwStreamId;
    }
    return S_OK;
}
