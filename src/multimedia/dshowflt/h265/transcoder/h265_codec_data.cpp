/*
 * Locates the codec data inside a video format block and answers a pointer and length into that
 * block. Nothing is copied, so the result lasts only as long as the media type keeps its block
 * unchanged. GetFormatExtraData picks a layout by format type and checks each length before it
 * reads behind it. GetHvcCPayload calls it first and, for the ISO subtypes, narrows the answer to
 * the payload of one box. Once both output pointers are known to be usable, failures go through
 * Fail, which clears them together.
 */
#include "multimedia/dshowflt/h265/transcoder/h265_codec_data.h"

#include <cstdint>

#include "dshowutil/media/subtype_family.h"
#include "dshowutil/media/video_format.h"
#include "hevc/nal/config_record_bytes.h"
#include "hevc/nal/tag_search.h"
#include "multimedia/dshowflt/h265/transcoder/h265_subtypes.h"

namespace {

// Where a format block keeps its codec data.
struct CodecDataLayout {
    ULONG minimumLength;
    // May lie below minimumLength: MPEG2VIDEOINFO ends in a one-element array that already belongs
    // to the codec data, so a minimal block of 136 bytes holds up to 4 data bytes from byte 132.
    ULONG dataOffset;
    // The field that sizes the codec data: biSize (the data is biSize - 40 bytes), or
    // MPEG2VIDEOINFO's cbSequenceHeader (the data is that many bytes).
    ULONG sizeFieldOffset;
    bool sizeIsBiSize;
};

// biSize is the first field of the bitmap header.
constexpr CodecDataLayout kVideoInfoLayout = {kVideoInfoSize, kVideoInfoSize,
                                              kVideoInfoHeaderOffset, true};
constexpr CodecDataLayout kVideoInfo2Layout = {kVideoInfo2Size, kVideoInfo2Size,
                                               kVideoInfo2HeaderOffset, true};
constexpr CodecDataLayout kMpeg2VideoLayout = {kMpeg2VideoInfoSize, kMpeg2SequenceHeaderOffset,
                                               offsetof(MPEG2VIDEOINFO, cbSequenceHeader), false};

// MEDIASUBTYPE_V264: the leading count is 16 bits and counts its own two bytes.
constexpr DWORD kV264CountSize = 2;

// Reads byte by byte, so p needs no alignment.
DWORD ReadLe32(const BYTE* p) {
    return (DWORD)p[0] | ((DWORD)p[1] << 8) | ((DWORD)p[2] << 16) | ((DWORD)p[3] << 24);
}

HRESULT Fail(HRESULT hr, const BYTE** data, DWORD* length) {
    *data = nullptr;
    *length = 0;
    return hr;
}

}  // namespace

HRESULT GetFormatExtraData(const AM_MEDIA_TYPE* mt, const BYTE** data, DWORD* length) {
    // With one output pointer missing, the other is still cleared, which keeps the rule that a
    // failure leaves no stale answer.
    if (!data || !length) {
        if (data)
            *data = nullptr;
        if (length)
            *length = 0;
        return E_POINTER;
    }
    if (!mt)
        return Fail(E_POINTER, data, length);
    const CodecDataLayout* layout;
    switch (GetVideoFormatKind(&mt->formattype)) {
        case kVideoFormatVideoInfo:
            layout = &kVideoInfoLayout;
            break;
        case kVideoFormatVideoInfo2:
            layout = &kVideoInfo2Layout;
            break;
        case kVideoFormatMpeg2Video:
            layout = &kMpeg2VideoLayout;
            break;
        default:
            return Fail(VFW_E_INVALID_MEDIA_TYPE, data, length);
    }
    const ULONG cbFormat = mt->cbFormat;
    // Tested before pbFormat, so a short block is reported as not accepted even when its pointer
    // is null. It also puts the size field read below inside the block.
    if (cbFormat < layout->minimumLength)
        return Fail(VFW_E_TYPE_NOT_ACCEPTED, data, length);
    if (!mt->pbFormat)
        return Fail(E_POINTER, data, length);
    const DWORD sizeField = ReadLe32(mt->pbFormat + layout->sizeFieldOffset);
    DWORD extra = sizeField;
    if (layout->sizeIsBiSize) {
        // A biSize below 40 would wrap the subtraction to a huge length. A biSize of 140 gives 100
        // bytes of codec data.
        if (sizeField < kBitmapHeaderSize)
            return Fail(VFW_E_TYPE_NOT_ACCEPTED, data, length);
        extra = sizeField - kBitmapHeaderSize;
    }
    // dataOffset <= minimumLength <= cbFormat, so the subtraction cannot wrap.
    if (extra > cbFormat - layout->dataOffset)
        return Fail(VFW_E_TYPE_NOT_ACCEPTED, data, length);
    const BYTE* p = mt->pbFormat + layout->dataOffset;

    if (mt->subtype == MEDIASUBTYPE_V264 && extra > kV264CountSize) {
        const DWORD count = (DWORD)p[0] | ((DWORD)p[1] << 8);
        // With 50 bytes of codec data and a count of 48, the answer is the 46 bytes from byte 2
        // on. A count of 2 gives empty data. A count of 0 or 1, or one beyond the data, is taken
        // as no count, and the two bytes stay part of the data.
        if (count > 1 && count <= extra) {
            p += kV264CountSize;
            extra = count - kV264CountSize;
        }
    }
    *data = p;
    *length = extra;
    return S_OK;
}

HRESULT GetHvcCPayload(const AM_MEDIA_TYPE* mt, const BYTE** data, DWORD* length) {
    HRESULT hr = GetFormatExtraData(mt, data, length);
    if (FAILED(hr) || *length == 0)
        return hr;
    if (GetSubtypeFamily(mt->subtype) != kSubtypeFamilyIsoMediaType)
        return S_OK;
    // The subtypes of this family carry their FOURCC in the first field of the GUID.
    const DWORD fourcc = mt->subtype.Data1;
    uint32_t tag;
    if (IsBoxFourcc(fourcc))
        tag = kTagHvcC;
    else if (fourcc == kFourcc_avc1)
        tag = kTagAvcC;
    else
        return S_OK;

    const BYTE* const begin = *data;
    const BYTE* const end = begin + *length;
    const BYTE* const found = FindTag32(begin, end, tag);
    if (!found)
        return S_OK;
    // ISO/IEC 14496-12 4.2: the 32-bit size stands in front of the box type and counts
    // the whole box, its 8-byte header included.
    constexpr DWORD kSizeFieldBytes = 4;
    // A tag within the first 4 bytes leaves no room for a size field, and stepping back would read
    // in front of the codec data.
    if ((DWORD)(found - begin) < kSizeFieldBytes)
        return Fail(VFW_E_INVALID_MEDIA_TYPE, data, length);
    const BYTE* const box = found - kSizeFieldBytes;
    const uint32_t boxSize = config_record::ReadBe32(box);
    // The upper bound is measured from the size field, not from the tag. With the tag at byte 4 of
    // 108 bytes, a size of 108 just fits and yields the 100 bytes from byte 8. A size of exactly 8
    // passes and yields an empty payload.
    if (boxSize < (uint32_t)config_record::kBoxHeaderSize || boxSize > (DWORD)(end - box))
        return Fail(VFW_E_INVALID_MEDIA_TYPE, data, length);
    *data = box + config_record::kBoxHeaderSize;
    *length = boxSize - config_record::kBoxHeaderSize;
    return S_OK;
}
