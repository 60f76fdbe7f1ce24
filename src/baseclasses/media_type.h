// CMediaType: an AM_MEDIA_TYPE that owns its format block (task-allocated) and its
// pUnk reference, with the base classes' setters and accessors, and the free media
// type functions beside it.
//
// operator==, operator!= and MatchesPartial are the system's tolerant versions: they
// are declared here and defined in src/dshowutil (media_type_match.cpp), so a program
// that compares media types links vt_dshowutil (vt_baseclasses brings it).
#pragma once

#include "platform/vt_platform.h"

class CMediaType : public AM_MEDIA_TYPE {
public:
    CMediaType();
    explicit CMediaType(const GUID* majortype);
    // A copy that fails for want of memory has no format block and sets *phr to
    // E_OUTOFMEMORY.
    CMediaType(const AM_MEDIA_TYPE& other, HRESULT* phr = nullptr);
    CMediaType(const CMediaType& other, HRESULT* phr = nullptr);
    ~CMediaType();

    CMediaType& operator=(const CMediaType& other);
    CMediaType& operator=(const AM_MEDIA_TYPE& other);

    // Tolerant comparison (src/dshowutil/media_type_match.cpp).
    BOOL operator==(const CMediaType& other) const;
    BOOL operator!=(const CMediaType& other) const;
    BOOL MatchesPartial(const CMediaType* partial) const;

    // Replaces this type with a deep copy of `other`: S_OK, or E_OUTOFMEMORY when the
    // format block cannot be allocated (this type then has no block).
    HRESULT Set(const CMediaType& other);
    HRESULT Set(const AM_MEDIA_TYPE& other);

    BOOL IsValid() const;
    BOOL IsPartiallySpecified() const;

    const GUID* Type() const { return &majortype; }
    void SetType(const GUID* type) { majortype = *type; }
    const GUID* Subtype() const { return &subtype; }
    void SetSubtype(const GUID* type) { subtype = *type; }
    const GUID* FormatType() const { return &formattype; }
    void SetFormatType(const GUID* type) { formattype = *type; }

    BOOL IsFixedSize() const { return bFixedSizeSamples; }
    BOOL IsTemporalCompressed() const { return bTemporalCompression; }
    // The fixed sample size, or 0 for variable-size samples.
    ULONG GetSampleSize() const;
    // 0 means variable-size samples; any other value a fixed size.
    void SetSampleSize(ULONG size);
    void SetVariableSize() { bFixedSizeSamples = FALSE; }
    void SetTemporalCompression(BOOL compressed) { bTemporalCompression = compressed; }

    BYTE* Format() const { return pbFormat; }
    ULONG FormatLength() const { return cbFormat; }
    // Copies `length` bytes into a new block; FALSE (block unchanged) when the
    // allocation fails. A length of 0 leaves the type without a block.
    BOOL SetFormat(const BYTE* format, ULONG length);
    void ResetFormatBuffer();
    // A new block of `length` bytes, not initialised (the existing block when it
    // has that length already). NULL when the allocation fails or `length` is 0;
    // the old block and length are then kept.
    BYTE* AllocFormatBuffer(ULONG length);
    // As AllocFormatBuffer, keeping the first min(old, new) bytes of the old block.
    BYTE* ReallocFormatBuffer(ULONG length);

    // Zeroes the type, then fixed-size samples of size 1.
    void InitMediaType();
};

// A task-allocated deep copy of *source (NULL when memory runs out); free it with
// DeleteMediaType.
AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* source);
// FreeMediaType, then frees the structure itself. NULL is accepted.
void DeleteMediaType(AM_MEDIA_TYPE* mt);
// Frees the format block and releases pUnk; the type is left without either.
void FreeMediaType(AM_MEDIA_TYPE& mt);
// *target = a deep copy of *source, with its own block and pUnk reference. Whatever
// *target held is overwritten, not freed. E_OUTOFMEMORY leaves *target without a
// block and without pUnk.
HRESULT CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE* source);
// Bytes of an uncompressed picture of the header's size: rows of biWidth x
// biBitCount bits rounded up to whole DWORDs, times abs(biHeight); 0xFFFFFFFF when
// that does not fit a DWORD.
DWORD GetBitmapSize(const BITMAPINFOHEADER* header);
