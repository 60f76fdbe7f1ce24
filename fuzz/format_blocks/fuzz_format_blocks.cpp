// A media type from the input: the first byte picks the format type (low three bits)
// and whether the type claims a length with no block behind it (bit 3); the rest is
// the format block, allocated to exactly its length. Every conversion and comparison
// runs on it, and the results must keep their headers inside their blocks.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dshowutil/picture/apply_picture_aspect.h"
#include "dshowutil/picture/black_frame.h"
#include "dshowutil/picture/color_space.h"
#include "dshowutil/media/copy_as_video_info.h"
#include "dshowutil/picture/frame_time.h"
#include "dshowutil/picture/grey_palette.h"
#include "dshowutil/media/media_type_check.h"
#include "dshowutil/media/media_type_match.h"
#include "dshowutil/picture/palette.h"
#include "dshowutil/picture/picture_aspect.h"
#include "dshowutil/picture/picture_geometry.h"
#include "dshowutil/picture/square_pixel.h"
#include "dshowutil/media/subtype_family.h"
#include "dshowutil/media/video_format.h"
#include "dshowutil/media/video_info2_convert.h"
#include "dshowutil/media/video_info_convert.h"
#include "dshowutil/media/video_info_record.h"
#include "platform/dshow_guids.h"

namespace {

// Borrows the fuzzer's bytes and owns nothing. Conversions rewrite the type they get, so each
// check that needs a fresh type has Build make another one from this.
struct Input {
    GUID formattype;
    bool noBlock;
    const uint8_t* block;
    ULONG size;
};

// Selectors 6 and 7 both end in GUID_NULL, so a type without a known format is tried as well.
const GUID& FormatType(uint8_t selector) {
    switch (selector & 7) {
        case 0:
            return FORMAT_VideoInfo;
        case 1:
            return FORMAT_VideoInfo2;
        case 2:
            return FORMAT_MPEG2Video;
        case 3:
            return FORMAT_MPEGVideo;
        case 4:
            return FORMAT_VGRYVideoInfo;
        case 5:
            return FORMAT_WaveFormatEx;
        default:
            return GUID_NULL;
    }
}

void Build(const Input& in, CMediaType* mt) {
    mt->SetType(&MEDIATYPE_Video);
    mt->SetSubtype(&MEDIASUBTYPE_YUY2);
    mt->SetFormatType(&in.formattype);
    if (in.noBlock) {
        mt->ResetFormatBuffer();
        // The claimed length is never zero, even for an empty input, and at the largest input it
        // is 65536 * 1000 + 1 = 65536001, which still fits a ULONG.
        mt->cbFormat = in.size * 1000 + 1;
        return;
    }
    mt->SetFormat(in.block, in.size);
}

void Require(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

// A header that a conversion wrote lies inside its block.
void RequireHeaderInside(const CMediaType& mt) {
    const BITMAPINFOHEADER* h = GetBitmapInfoHeader(&mt);
    Require(h != nullptr);
    // The sum is made in 64 bits because biSize may hold any value: in 32 bits, 48 + 0xFFFFFFF0
    // would wrap to 32 and pass. A plain VIDEOINFOHEADER gives 48 + 40 = 88, which must not exceed
    // cbFormat.
    Require((uint64_t)((const BYTE*)h - mt.pbFormat) + h->biSize <= mt.cbFormat);
}

// Compares the format blocks alone; types whose GUIDs differ can still count as the same here.
bool SameBlock(const CMediaType& a, const CMediaType& b) {
    return IsSameFormatBlock(a.cbFormat, a.pbFormat, b.cbFormat, b.pbFormat) != FALSE;
}

// The palette and colour-space readers on the block under the subtypes that read it.
void ExercisePalettes(const Input& in, const CMediaType& mt) {
    static const GUID kSubtypes[] = {MEDIASUBTYPE_RGB8,   MEDIASUBTYPE_RGB1,  VtFourccGuid(VGRY),
                                     MEDIASUBTYPE_I420,   MEDIASUBTYPE_YUY2,  MEDIASUBTYPE_RGB32,
                                     MEDIASUBTYPE_RGB565, MEDIASUBTYPE_RGB555};
    for (const GUID& subtype : kSubtypes) {
        CMediaType typed;
        // Built anew for each subtype, since Normalize2997FrameTime takes the type as writable and
        // mt has to stay as it was.
        Build(in, &typed);
        typed.SetSubtype(&subtype);
        for (int mode = 0; mode < 3; ++mode) {
            CheckVideoMediaType(&typed, ACCEPT_VIDEO_ANY, mode);
        }
        CheckVideoMediaType(&typed, ACCEPT_RGB8_GREY, CHECK_VIDEOINFO_EITHER);
        Normalize2997FrameTime(&typed);
        int code = SubtypeToColorSpace(&typed);
        Require(code >= 0 && code <= VCS_NONE);
        HasGreyPalette(&typed);
        // 61 is one more than a multiple of 2, 3 and 4, so a fill that writes whole pixels of
        // those sizes meets a leftover byte at the end.
        BYTE frame[61];
        FillBlackBuffer(&typed, frame, (int)sizeof(frame));
    }
    RGBQUAD* palette = GetPalettePtr(&mt);
    if (palette != nullptr) {
        // The end of the block itself is allowed, as a palette without entries may start there.
        // Nothing is read through the pointer here.
        Require((BYTE*)palette <= mt.pbFormat + mt.cbFormat);
    }
    // These readers get a bare header and a length, so the format type is checked here. The block
    // may be shorter than the structure it is cast to; only cbFormat tells the reader so.
    if (mt.pbFormat != nullptr && mt.formattype == FORMAT_VideoInfo) {
        HasGreyPaletteVih(reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat), mt.cbFormat);
    }
    if (mt.pbFormat != nullptr && mt.formattype == FORMAT_VideoInfo2) {
        HasGreyPaletteVih2(reinterpret_cast<const VIDEOINFOHEADER2*>(mt.pbFormat), mt.cbFormat);
    }
    CMediaType audio;
    Build(in, &audio);
    audio.SetType(&MEDIATYPE_Audio);
    audio.SetSubtype(&MEDIASUBTYPE_PCM);
    CheckAudioMediaType(&audio, ACCEPT_AUDIO_PCM);
    // The block as both source and destination of a palette copy.
    CMediaType dst;
    Build(in, &dst);
    CMediaType small(&MEDIATYPE_Video);
    small.SetFormatType(&FORMAT_VideoInfo);
    VIDEOINFOHEADER v = {};
    v.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    v.bmiHeader.biBitCount = 8;
    // The block ends right behind the header, although an 8-bit picture with biClrUsed 0 stands
    // for 256 palette entries. The copies therefore meet a type that has no room for its palette.
    small.SetFormat(reinterpret_cast<const BYTE*>(&v), sizeof(v));
    CopyPaletteFromType(&dst, &mt);
    CopyPaletteFromType(&small, &mt);
    // Runs last, so that small is read as a source in whatever state the copy into it left it.
    CopyPaletteFromType(&dst, &small);
}

// The geometry readers, and the aspect carried from and to the block.
void ExerciseGeometry(const Input& in, const CMediaType& mt) {
    int w, h, x, y;
    GetVideoSizeAndAspect(&mt, &w, &h, &x, &y);
    GetSampleAspectRatio(&mt, &x, &y);
    DWORD size;
    GetAlignedImageSize(&mt, &size);
    int stride, rows;
    GetFrameGeometry(&mt, &w, &h, &stride, &rows);
    RECT source, target;
    HasCropping(&mt, &source, &target);
    GetFrameRate(&mt);
    CMediaType timed;
    Build(in, &timed);
    SetAvgTimePerFrame(&timed, 417083);
    const GUID* const kSubtypes[] = {&MEDIASUBTYPE_YUY2, &MEDIASUBTYPE_I420, &MEDIASUBTYPE_RGB8};
    for (const GUID* subtype : kSubtypes) {
        CMediaType dst;
        Build(in, &dst);
        dst.SetSubtype(subtype);
        CMediaType src;
        Build(in, &src);
        // The same bytes are now labelled VIDEOINFOHEADER2 whatever the selector said, so the
        // source can be too short for that structure or laid out for another one.
        src.SetFormatType(&FORMAT_VideoInfo2);
        CMediaType fixedDst(&MEDIATYPE_Video);
        fixedDst.SetSubtype(subtype);
        fixedDst.SetFormatType(&FORMAT_VideoInfo);
        VIDEOINFOHEADER v = {};
        v.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        v.bmiHeader.biWidth = 64;
        v.bmiHeader.biHeight = 48;
        fixedDst.SetFormat(reinterpret_cast<const BYTE*>(&v), sizeof(v));
        ApplyPictureAspect(&dst, &src);
        // The destination built from the input may be malformed itself. This one is a well-formed
        // 64x48 picture, so only the source is arbitrary.
        ApplyPictureAspect(&fixedDst, &src);
    }
}

}  // namespace

// Reads one shared type, mt, first, then converts types built afresh, and last compares mt with
// the results. Most calls have no expected answer; they only have to stay inside their memory.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 1 + 65536) {
        return 0;
    }
    // A first byte of 9 gives 9 & 7 = 1, FORMAT_VideoInfo2, and sets bit 3. With 101 input bytes
    // in.size is 100, and Build then claims 100001 bytes with no block.
    Input in{FormatType(data[0]), (data[0] & 8) != 0, data + 1, (ULONG)(size - 1)};
    // Success is held to a new format type and a header inside the block only for the types named
    // in these two flags.
    bool rewritesAsVideoInfo =
        in.formattype == FORMAT_VideoInfo2 || in.formattype == FORMAT_MPEG2Video;
    bool rewritesAsVideoInfo2 =
        in.formattype == FORMAT_VideoInfo || in.formattype == FORMAT_VGRYVideoInfo;

    CMediaType mt;
    Build(in, &mt);
    GetBitmapInfoHeader(&mt);
    const RECT* source;
    const RECT* target;
    REFERENCE_TIME time;
    DWORD x, y;
    const BITMAPINFOHEADER* h;
    GetFormatPictureInfo(&mt, &source, &target, &time, &x, &y, &h);
    HasCompletePalette(&mt);
    ExercisePalettes(in, mt);
    ExerciseGeometry(in, mt);
    IsSquarePixelFormat(&mt);
    // Takes the subtype from the input bytes themselves, so it also runs when mt has no block. The
    // copy is needed because the block starts one byte into the input and may not be aligned for a
    // GUID.
    if (in.size >= sizeof(GUID)) {
        GUID g;
        std::memcpy(&g, in.block, sizeof(g));
        GetSubtypeFamily(g);
    }

    for (BOOL correct = FALSE; correct <= TRUE; ++correct) {
        CMediaType inPlace;
        Build(in, &inPlace);
        HRESULT hr = ConvertToVideoInfo(&inPlace, correct);
        if (hr == S_OK && rewritesAsVideoInfo) {
            Require(inPlace.formattype == FORMAT_VideoInfo);
            RequireHeaderInside(inPlace);
        }
        CMediaType copy;
        HRESULT copyHr = ConvertToVideoInfoCopy(&mt, &copy, correct);
        // The copy refuses a missing block as E_POINTER where the in-place form checks
        // the length first.
        if (!in.noBlock && in.size > 0) {
            Require(copyHr == hr);
            // Checked after a failure too: both forms must leave the same block behind, not just
            // return the same code.
            Require(SameBlock(inPlace, copy));
        }
    }
    CMediaType as2;
    Build(in, &as2);
    if (ConvertToVideoInfo2(&as2) == S_OK && rewritesAsVideoInfo2) {
        Require(as2.formattype == FORMAT_VideoInfo2);
        RequireHeaderInside(as2);
        // And back: the VIDEOINFOHEADER2 it made converts again.
        CMediaType back(as2);
        // Works on a copy because as2 is compared with mt further down and must keep its converted
        // form.
        ConvertToVideoInfo(&back, FALSE);
    }
    CMediaType aspect;
    Build(in, &aspect);
    // The input length serves as the aspect's first number, so the ratios run from 0:9 for an
    // empty block to 65536:9.
    SetPictureAspectRatio(&aspect, (int)in.size, 9);

    VIDEOINFO record;
    GetVideoInfoHeader(&mt, &record, TRUE);
    VideoInfo2Record record2;
    GetVideoInfoHeader2(&mt, &record2, TRUE);
    CMediaType asVih;
    // The result is not looked at; asVih takes part in the comparisons below even if nothing was
    // copied.
    CopyAsVideoInfo(&mt, &asVih);

    // Comparisons: with an exact twin (equal whenever there is a block), with the
    // converted forms, and with a twin that differs in one byte.
    CMediaType twin;
    Build(in, &twin);
    if (!in.noBlock) {
        // The twin was built separately, so equality has to come from the contents and not from a
        // shared pointer. An empty block must compare equal as well.
        Require(mt == twin);
        Require(mt.MatchesPartial(&twin));
    }
    (void)(mt == as2);
    (void)(as2 == mt);
    (void)(mt == asVih);
    (void)(asVih == mt);
    // Called from both sides because a partial match is not symmetric: fields left open count as
    // wildcards only in the argument.
    mt.MatchesPartial(&as2);
    as2.MatchesPartial(&mt);
    asVih.MatchesPartial(&mt);
    mt.MatchesPartial(&asVih);
    if (mt.pbFormat != nullptr && mt.cbFormat > 0) {
        CMediaType variant(mt);
        // The index is below the length for every block that is not empty: 0 for 1 byte, 50 for
        // 101. The copy has its own block, so mt keeps its bytes.
        variant.pbFormat[mt.cbFormat / 2] ^= 0x01;
        (void)(mt == variant);
        (void)(variant == mt);
        variant.MatchesPartial(&mt);
    }
    return 0;
}
