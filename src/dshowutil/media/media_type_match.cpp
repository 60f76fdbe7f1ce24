/*
 * Decides whether two media types are equal, exactly where possible and by the described picture
 * where not. The equality operator compares the GUIDs, then the block bytes, and falls back to
 * SameVideoFormat, which reads both blocks through GetFormatPictureInfo and weighs aspect, header,
 * frame time and rectangles. MatchesPartial follows a separate path: GUID_NULL in its argument is
 * a wildcard, and blocks must agree byte for byte, if need be after CopyAsVideoInfo has brought
 * both to one layout.
 */
#include "dshowutil/media/media_type_match.h"

#include <cstring>

#include "dshowutil/media/copy_as_video_info.h"
#include "dshowutil/picture/square_pixel.h"
#include "dshowutil/media/video_format.h"
#include "platform/dshow_guids.h"

namespace {

// YUV pictures are top-down whatever the sign of biHeight says.
constexpr DWORD kYuvFourccs[] = {
    VtFourcc('Y', 'U', 'Y', '2'), VtFourcc('U', 'Y', 'V', 'Y'), VtFourcc('Y', 'V', '1', '2'),
    VtFourcc('I', '4', '2', '0'), VtFourcc('N', 'V', '1', '2'),
};

bool IsYuvFourcc(DWORD compression) {
    for (DWORD fcc : kYuvFourccs) {
        if (fcc == compression) {
            return true;
        }
    }
    return false;
}

// Copying the bytes keeps the read valid at any alignment of p, since the value lies inside a raw
// format block.
DWORD ReadDword(const BYTE* p) {
    DWORD v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

// An unset time is replaced on either side before subtracting, so 0 against 333334 gives 1 and
// still matches, while 0 against 333335 gives 2 and does not.
uint64_t FrameTimeDistance(REFERENCE_TIME a, REFERENCE_TIME b) {
    if (a == 0) {
        a = kDefaultFrameTime;
    }
    if (b == 0) {
        b = kDefaultFrameTime;
    }
    // Unsigned, so that no difference of two 64-bit times overflows.
    return a > b ? (uint64_t)a - (uint64_t)b : (uint64_t)b - (uint64_t)a;
}

// The minimum length of two blocks of the left type's format type whose lengths
// differ; false when such blocks are never equal by their bytes.
bool MinimumForDifferentLengths(const AM_MEDIA_TYPE& left, ULONG* minimum) {
    if (left.formattype == FORMAT_VideoInfo) {
        // 48 + 16 + 4 = 68 bytes, enough for both header fields read below; the caller has already
        // ruled out a null block.
        constexpr ULONG kCompressionEnd =
            kVideoInfoHeaderOffset + offsetof(BITMAPINFOHEADER, biCompression) + sizeof(DWORD);
        if (left.cbFormat < kCompressionEnd) {
            return false;
        }
        const BYTE* header = left.pbFormat + kVideoInfoHeaderOffset;
        *minimum = kVideoInfoSize;
        if (ReadDword(header + offsetof(BITMAPINFOHEADER, biCompression)) == VGRY) {
            *minimum = ReadDword(header + offsetof(BITMAPINFOHEADER, biSize));
        }
        return true;
    }
    if (left.formattype == FORMAT_VideoInfo2) {
        *minimum = kVideoInfo2Size;
        return true;
    }
    if (left.formattype == FORMAT_VGRYVideoInfo) {
        *minimum = kGreyVideoInfoMinSize;
        return true;
    }
    // MPEG-1 and MPEG-2 video end here too, so their blocks of different length are unequal
    // without reaching SameVideoFormat.
    return false;
}

}  // namespace

BOOL CMediaType::operator==(const CMediaType& other) const {
    if (majortype != other.majortype || subtype != other.subtype) {
        return FALSE;
    }
    if (formattype != other.formattype) {
        // Two layouts can describe one picture: a 640x480 VIDEOINFOHEADER and a VIDEOINFOHEADER2
        // with aspect 4:3 agree in aspect, since 640 * 3 = 4 * 480.
        if (IsVideoFormatType(&formattype) && IsVideoFormatType(&other.formattype)) {
            return SameVideoFormat(this, &other);
        }
        return FALSE;
    }
    if (cbFormat == other.cbFormat) {
        if (cbFormat == 0) {
            return TRUE;
        }
        if (pbFormat == nullptr || other.pbFormat == nullptr) {
            return FALSE;
        }
        // Identical bytes settle it for every format type. Audio has no other way to be equal,
        // because SameVideoFormat returns FALSE for a format type without a video layout.
        if (std::memcmp(pbFormat, other.pbFormat, cbFormat) == 0) {
            return TRUE;
        }
        return SameVideoFormat(this, &other);
    }
    if (cbFormat == 0 || other.cbFormat == 0) {
        return FALSE;
    }
    if (pbFormat == nullptr || other.pbFormat == nullptr) {
        return FALSE;
    }
    if (majortype != MEDIATYPE_Video) {
        return FALSE;
    }
    ULONG minimum = 0;
    // The minimum comes from the left block alone, but both lengths must reach it.
    if (!MinimumForDifferentLengths(*this, &minimum) || cbFormat < minimum ||
        other.cbFormat < minimum) {
        return FALSE;
    }
    // Only the shared prefix is compared, so blocks of 88 and 112 bytes with the same first 88
    // bytes are equal whatever the longer one holds behind them.
    ULONG common = cbFormat < other.cbFormat ? cbFormat : other.cbFormat;
    if (std::memcmp(pbFormat, other.pbFormat, common) == 0) {
        return TRUE;
    }
    return SameVideoFormat(this, &other);
}

BOOL CMediaType::operator!=(const CMediaType& other) const {
    return !(*this == other);
}

// The wildcard works in one direction: GUID_NULL in this object's own fields gets no special
// treatment, so swapping the two types can change the answer.
BOOL CMediaType::MatchesPartial(const CMediaType* partial) const {
    if (partial->majortype != GUID_NULL && partial->majortype != majortype) {
        return FALSE;
    }
    if (partial->subtype != GUID_NULL && partial->subtype != subtype) {
        return FALSE;
    }
    // Without a format type the block of the partial type is not looked at, even if it has one.
    if (partial->formattype == GUID_NULL) {
        return TRUE;
    }
    if (partial->formattype == formattype) {
        return IsSameFormatBlock(cbFormat, pbFormat, partial->cbFormat, partial->pbFormat);
    }
    // The blocks differ in layout, so the VIDEOINFOHEADER2 side is first rewritten as a
    // VIDEOINFOHEADER; a failed rewrite counts as no match.
    if (formattype == FORMAT_VideoInfo && IsVideoInfo2SquarePixel(partial)) {
        CMediaType temporary;
        if (!CopyAsVideoInfo(partial, &temporary)) {
            return FALSE;
        }
        return IsSameFormatBlock(cbFormat, pbFormat, temporary.cbFormat, temporary.pbFormat);
    }
    if (IsVideoInfo2SquarePixel(this) && partial->formattype == FORMAT_VideoInfo) {
        CMediaType temporary;
        if (!CopyAsVideoInfo(this, &temporary)) {
            return FALSE;
        }
        return IsSameFormatBlock(temporary.cbFormat, temporary.pbFormat, partial->cbFormat,
                                 partial->pbFormat);
    }
    return FALSE;
}

// The rectangle and header pointers point into the two blocks, so both must stay unchanged while
// this runs.
BOOL SameVideoFormat(const AM_MEDIA_TYPE* a, const AM_MEDIA_TYPE* b) {
    const RECT* sourceA;
    const RECT* targetA;
    const RECT* sourceB;
    const RECT* targetB;
    REFERENCE_TIME timeA, timeB;
    DWORD aspectXA, aspectYA, aspectXB, aspectYB;
    const BITMAPINFOHEADER* ha;
    const BITMAPINFOHEADER* hb;
    if (!GetFormatPictureInfo(a, &sourceA, &targetA, &timeA, &aspectXA, &aspectYA, &ha) ||
        !GetFormatPictureInfo(b, &sourceB, &targetB, &timeB, &aspectXB, &aspectYB, &hb)) {
        return FALSE;
    }
    // Cross-multiplying compares the ratios without division, and 64 bits hold any product of two
    // DWORDs. An aspect of 0:0 makes both products 0 and so agrees with every other aspect.
    if ((uint64_t)aspectXA * aspectYB != (uint64_t)aspectXB * aspectYA) {
        return FALSE;
    }
    // When the 40 bytes differ, only width, height, bit depth and compression still count; a
    // different biSizeImage, for one, is tolerated.
    if (std::memcmp(ha, hb, kBitmapHeaderSize) != 0) {
        if (ha->biWidth != hb->biWidth || AbsLong(ha->biHeight) != AbsLong(hb->biHeight) ||
            ha->biBitCount != hb->biBitCount || ha->biCompression != hb->biCompression) {
            return FALSE;
        }
        // For other compressions the sign of biHeight gives the row order, so RGB pictures of
        // height 480 and -480 differ, while for YUY2 they are the same.
        if (ha->biHeight != hb->biHeight && !IsYuvFourcc(ha->biCompression)) {
            return FALSE;
        }
    }
    if (ha->biCompression == VGRY && ha->biSize > kBitmapHeaderSize) {
        // With biSize 60 the bytes 40 to 59 are compared, with 100 the bytes 40 to 83. The
        // condition above keeps end over 40, so the length passed to memcmp cannot wrap.
        ULONG end = ha->biSize < kGreyHeaderCompareEnd ? ha->biSize : kGreyHeaderCompareEnd;
        // Both headers must hold the range; a block that ends inside it is unequal.
        uint64_t endA = (uint64_t)((const BYTE*)ha - a->pbFormat) + end;
        // Each end is counted from the start of its own block: a range ending at header byte 84
        // needs 48 + 84 = 132 bytes behind a VIDEOINFOHEADER prefix, but 72 + 84 = 156 behind a
        // VIDEOINFOHEADER2 prefix.
        uint64_t endB = (uint64_t)((const BYTE*)hb - b->pbFormat) + end;
        if (endA > a->cbFormat || endB > b->cbFormat) {
            return FALSE;
        }
        if (std::memcmp((const BYTE*)ha + kBitmapHeaderSize, (const BYTE*)hb + kBitmapHeaderSize,
                        end - kBitmapHeaderSize) != 0) {
            return FALSE;
        }
    }
    if (FrameTimeDistance(timeA, timeB) > kFrameTimeTolerance) {
        return FALSE;
    }
    // One header serves both sides, because width and absolute height are known to be equal by
    // now.
    return SameRect(sourceA, sourceB, ha) && SameRect(targetA, targetB, ha);
}

BOOL SameRect(const RECT* r1, const RECT* r2, const BITMAPINFOHEADER* header) {
    if (r1->left == r2->left && r1->top == r2->top && r1->right == r2->right &&
        r1->bottom == r2->bottom) {
        return TRUE;
    }
    // In a 640x480 picture {0,0,0,0}, {0,0,640,0} and {0,0,640,480} all pass; a partial rectangle
    // fails and can only equal its exact copy.
    auto wholePicture = [header](const RECT* r) {
        return r->left == 0 && r->top == 0 && (r->right == 0 || r->right == header->biWidth) &&
               (r->bottom == 0 || (int64_t)r->bottom == AbsLong(header->biHeight));
    };
    return wholePicture(r1) && wholePicture(r2);
}

// The length is tested before the pointers, so a null pointer matters only when there are bytes to
// compare.
BOOL IsSameFormatBlock(ULONG cbA, const BYTE* pbA, ULONG cbB, const BYTE* pbB) {
    if (cbA != cbB) {
        return FALSE;
    }
    if (cbA == 0) {
        return TRUE;
    }
    if (pbA == nullptr || pbB == nullptr) {
        return FALSE;
    }
    return std::memcmp(pbA, pbB, cbA) == 0;
}
