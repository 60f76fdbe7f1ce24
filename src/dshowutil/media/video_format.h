// The five video format types and where their blocks keep the picture's fields.
#pragma once

#include "platform/dshow_guids.h"
#include "platform/vt_platform.h"

constexpr ULONG kBitmapHeaderSize = sizeof(BITMAPINFOHEADER);                             // 40
constexpr ULONG kVideoInfoSize = sizeof(VIDEOINFOHEADER);                                 // 88
constexpr ULONG kVideoInfoHeaderOffset = offsetof(VIDEOINFOHEADER, bmiHeader);            // 48
constexpr ULONG kVideoInfo2Size = sizeof(VIDEOINFOHEADER2);                               // 112
constexpr ULONG kVideoInfo2HeaderOffset = offsetof(VIDEOINFOHEADER2, bmiHeader);          // 72
constexpr ULONG kMpeg2VideoInfoSize = sizeof(MPEG2VIDEOINFO);                             // 136
constexpr ULONG kMpeg2SequenceHeaderOffset = offsetof(MPEG2VIDEOINFO, dwSequenceHeader);  // 132
constexpr ULONG kMpeg1VideoInfoSize = sizeof(MPEG1VIDEOINFO);                             // 104
constexpr ULONG kMpeg1SequenceHeaderOffset = offsetof(MPEG1VIDEOINFO, bSequenceHeader);   // 96
constexpr ULONG kGreyVideoInfoMinSize = 144;
// Grey-video headers may run past 40 bytes; bytes 40 to 83 describe the picture.
constexpr ULONG kGreyHeaderCompareEnd = 84;

// The three layouts that keep codec data behind the bitmap header; MPEG1VIDEOINFO, grey
// video and every other format type are kVideoFormatOther.
enum VideoFormatKind : int {
    kVideoFormatOther = 0,
    kVideoFormatVideoInfo = 1,   // FORMAT_VideoInfo
    kVideoFormatVideoInfo2 = 2,  // FORMAT_VideoInfo2
    kVideoFormatMpeg2Video = 3,  // FORMAT_MPEG2Video
};

// One row of the layout table: header-first blocks (VIDEOINFOHEADER, MPEG1VIDEOINFO,
// grey video) take the picture aspect from the header, aspect-carrying blocks
// (VIDEOINFOHEADER2, MPEG2VIDEOINFO) from dwPictAspectRatioX/Y.
struct VideoFormatLayout {
    ULONG headerOffset;
    bool carriesAspect;
    ULONG pictureInfoMinSize;   // GetFormatPictureInfo
    ULONG bitmapHeaderMinSize;  // GetBitmapInfoHeader
    VideoFormatKind kind;
};

// The layout of a video format type; NULL for any other format type.
const VideoFormatLayout* FindVideoFormatLayout(const GUID& formattype);

bool IsVideoFormatType(const GUID* formattype);

// The kind of a format type GUID; kVideoFormatOther for null.
VideoFormatKind GetVideoFormatKind(const GUID* formattype);

// The BITMAPINFOHEADER inside the block of a video media type, or NULL: another
// format type, no block, or a block below the format type's minimum.
BITMAPINFOHEADER* GetBitmapInfoHeader(const AM_MEDIA_TYPE* mt);

// The picture fields of a video media type, pointing into its block; FALSE for a
// non-video format type, no block, or a block below the format type's minimum.
// Any output may be NULL.
BOOL GetFormatPictureInfo(const AM_MEDIA_TYPE* mt, const RECT** rcSource, const RECT** rcTarget,
                          REFERENCE_TIME* frameTime, DWORD* aspectX, DWORD* aspectY,
                          const BITMAPINFOHEADER** header);

// abs() of a 32-bit value without the overflow of abs(INT32_MIN).
inline int64_t AbsLong(LONG v) {
    return v < 0 ? -(int64_t)v : (int64_t)v;
}
