/*
 * Turns a graph event code and its two parameters into one line of trace text. EventToText picks a
 * reading by code: four events have their parameters decoded, and the rest show them as raw hex
 * and decimal beside the name found by EventCodeToText. The helpers return either a constant
 * string or their own thread-local buffer, never the one EventToText fills, so their result can be
 * an argument while that buffer is being written. No locks are needed, but a caller that keeps a
 * text past its next call on the same thread must copy it.
 */
#include "trace/event_text.h"

#include "trace/code_name.h"
#include "trace/trace_format.h"
#include "trace/value_text.h"

namespace {

// evcode.h and dvdevcod.h, ascending.
const CodeName kEventNames[] = {
    {0x0001, "EC_COMPLETE"},
    {0x0002, "EC_USERABORT"},
    {0x0003, "EC_ERRORABORT"},
    {0x0004, "EC_TIME"},
    {0x0005, "EC_REPAINT"},
    {0x0006, "EC_STREAM_ERROR_STOPPED"},
    {0x0007, "EC_STREAM_ERROR_STILLPLAYING"},
    {0x0008, "EC_ERROR_STILLPLAYING"},
    {0x0009, "EC_PALETTE_CHANGED"},
    {0x000A, "EC_VIDEO_SIZE_CHANGED"},
    {0x000B, "EC_QUALITY_CHANGE"},
    {0x000C, "EC_SHUTTING_DOWN"},
    {0x000D, "EC_CLOCK_CHANGED"},
    {0x000E, "EC_PAUSED"},
    {0x0010, "EC_OPENING_FILE"},
    {0x0011, "EC_BUFFERING_DATA"},
    {0x0012, "EC_FULLSCREEN_LOST"},
    {0x0013, "EC_ACTIVATE"},
    {0x0014, "EC_NEED_RESTART"},
    {0x0015, "EC_WINDOW_DESTROYED"},
    {0x0016, "EC_DISPLAY_CHANGED"},
    {0x0017, "EC_STARVATION"},
    {0x0018, "EC_OLE_EVENT"},
    {0x0019, "EC_NOTIFY_WINDOW"},
    {0x001A, "EC_STREAM_CONTROL_STOPPED"},
    {0x001B, "EC_STREAM_CONTROL_STARTED"},
    {0x001C, "EC_END_OF_SEGMENT"},
    {0x001D, "EC_SEGMENT_STARTED"},
    {0x001E, "EC_LENGTH_CHANGED"},
    {0x001F, "EC_DEVICE_LOST"},
    {0x0020, "EC_NEW_PIN"},
    {0x0021, "EC_RENDER_FINISHED"},
    {0x0024, "EC_STEP_COMPLETE"},
    {0x0030, "EC_TIMECODE_AVAILABLE"},
    {0x0031, "EC_EXTDEVICE_MODE_CHANGE"},
    {0x0032, "EC_STATE_CHANGE"},
    {0x0040, "EC_PLEASE_REOPEN"},
    {0x0041, "EC_STATUS"},
    {0x0042, "EC_MARKER_HIT"},
    {0x0043, "EC_LOADSTATUS"},
    {0x0044, "EC_FILE_CLOSED"},
    {0x0045, "EC_ERRORABORTEX"},
    {0x0046, "EC_EOS_SOON"},
    {0x0047, "EC_CONTENTPROPERTY_CHANGED"},
    {0x0050, "EC_GRAPH_CHANGED"},
    {0x0051, "EC_CLOCK_UNSET"},
    {0x0053, "EC_VMR_RENDERDEVICE_SET"},
    {0x0054, "EC_VMR_SURFACE_FLIPPED"},
    {0x0055, "EC_VMR_RECONNECTION_FAILED"},
    {0x0101, "EC_DVD_DOMAIN_CHANGE"},
    {0x0102, "EC_DVD_TITLE_CHANGE"},
    {0x0103, "EC_DVD_CHAPTER_START"},
    {0x0104, "EC_DVD_AUDIO_STREAM_CHANGE"},
    {0x0105, "EC_DVD_SUBPICTURE_STREAM_CHANGE"},
    {0x0106, "EC_DVD_ANGLE_CHANGE"},
    {0x0107, "EC_DVD_BUTTON_CHANGE"},
    {0x0108, "EC_DVD_VALID_UOPS_CHANGE"},
    {0x0109, "EC_DVD_STILL_ON"},
    {0x010A, "EC_DVD_STILL_OFF"},
    {0x010B, "EC_DVD_CURRENT_TIME"},
    {0x010C, "EC_DVD_ERROR"},
    {0x010D, "EC_DVD_WARNING"},
    {0x010E, "EC_DVD_CHAPTER_AUTOSTOP"},
    {0x010F, "EC_DVD_NO_FP_PGC"},
    {0x0110, "EC_DVD_PLAYBACK_RATE_CHANGE"},
    {0x0111, "EC_DVD_PARENTAL_LEVEL_CHANGE"},
    {0x0112, "EC_DVD_PLAYBACK_STOPPED"},
    {0x0113, "EC_DVD_ANGLES_AVAILABLE"},
    {0x0114, "EC_DVD_PLAYPERIOD_AUTOSTOP"},
    {0x0115, "EC_DVD_BUTTON_AUTO_ACTIVATED"},
    {0x0116, "EC_DVD_CMD_START"},
    {0x0117, "EC_DVD_CMD_END"},
    {0x0118, "EC_DVD_DISC_EJECTED"},
    {0x0119, "EC_DVD_DISC_INSERTED"},
    {0x011A, "EC_DVD_CURRENT_HMSF_TIME"},
    {0x011B, "EC_DVD_KARAOKE_MODE"},
};
// Taken from the array, so an added row is counted at once. A row out of code order could make the
// search by halves miss rows that are present.
constexpr int kEventNameCount = sizeof(kEventNames) / sizeof(kEventNames[0]);

// Indexed by domain - 1, so the order of the strings is the mapping: domain 4 gives
// "DVD_DOMAIN_Title".
const char* const kDvdDomains[] = {"DVD_DOMAIN_FirstPlay", "DVD_DOMAIN_VideoManagerMenu",
                                   "DVD_DOMAIN_VideoTitleSetMenu", "DVD_DOMAIN_Title",
                                   "DVD_DOMAIN_Stop"};

// Each text in a buffer of the calling thread: a caller reads it while other threads
// name their own events.
constexpr int kUnnamedCodeSize = 30;
// The longest text, "Unknown domain (-2147483648)", takes 28 characters and the NUL.
constexpr int kUnknownDomainSize = 50;
// Also the bound FormatDvdTime assumes for its dst, so the two must change together.
constexpr int kEventTextSize = 100;
constexpr int kRenderDeviceSize = 50;

// Matches whole values, not bits: 3 falls through to the numbered text.
const char* RenderDeviceToText(LONG_PTR device) {
    switch (device) {
        case 1:
            return "VMR_RENDER_DEVICE_OVERLAY";
        case 2:
            return "VMR_RENDER_DEVICE_VIDMEM";
        case 4:
            return "VMR_RENDER_DEVICE_SYSMEM";
        default: {
            static thread_local char text[kRenderDeviceSize];
            // LONG_PTR is wider than int on 64-bit builds, so the cast is what makes the argument
            // match %d.
            TraceFormat(text, sizeof(text), "Unknown device (%d)", (int)device);
            return text;
        }
    }
}

// A DVD_TIMECODE: BCD digits of hours, minutes and seconds and the frames in the
// nibbles from the lowest up.
int Nibble(LONG_PTR v, int index) {
    // The unsigned cast makes the shift bring in zeros even when the top bit of v is set.
    return (int)(((uintptr_t)v >> (4 * index)) & 0xF);
}

void FormatDvdTime(char* dst, LONG_PTR timecode, LONG_PTR thirtyFps) {
    int hourUnits = Nibble(timecode, 0), hourTens = Nibble(timecode, 1);
    int minuteUnits = Nibble(timecode, 2), minuteTens = Nibble(timecode, 3);
    int secondUnits = Nibble(timecode, 4), secondTens = Nibble(timecode, 5);
    // The tens of frames have only two bits; the mask keeps the two bits above them out of the
    // count.
    int frames = Nibble(timecode, 6) + 10 * (Nibble(timecode, 7) & 0x3);
    // MulDiv rounds to the nearest millisecond: one frame at 30 per second gives 33, at 25 gives
    // 40.
    int frameMs = MulDiv(frames, 1000, thirtyFps != 0 ? 30 : 25);
    int hours = hourTens * 10 + hourUnits;
    int minutes = minuteTens * 10 + minuteUnits;
    int seconds = secondTens * 10 + secondUnits;
    LONGLONG total = ((LONGLONG)(hours * 60 + minutes) * 60 + seconds) * 1000 + frameMs;
    TraceFormat(dst, kEventTextSize, "(EC_DVD_CURRENT_TIME, %d%d:%d%d:%d%d.%03d[%s])", hourTens,
                hourUnits, minuteTens, minuteUnits, secondTens, secondUnits, frameMs,
                MsToText(total));
}

}  // namespace

const char* EventCodeToText(long code) {
    // Codes in the table's gaps, such as 0x000F, find no row and are shown in hex.
    const CodeName* row = FindCodeName((DWORD)code, kEventNames, kEventNameCount);
    if (row != nullptr) {
        return row->text;
    }
    static thread_local char text[kUnnamedCodeSize];
    TraceFormat(text, sizeof(text), "0x%08X", (unsigned)code);
    return text;
}

const char* DvdDomainToText(int domain) {
    // The test guards the array index: 0, negative values and 6 upwards go to the numbered text.
    if (domain >= 1 && domain <= 5) {
        return kDvdDomains[domain - 1];
    }
    static thread_local char text[kUnknownDomainSize];
    TraceFormat(text, sizeof(text), "Unknown domain (%d)", domain);
    return text;
}

const char* EventToText(long code, LONG_PTR param1, LONG_PTR param2) {
    static thread_local char text[kEventTextSize];
    switch (code) {
        // Width is in the low 16 bits and height in the next 16: 0x01E00280 gives 640 x 480.
        case kEcVideoSizeChanged:
            TraceFormat(text, sizeof(text), "(EC_VIDEO_SIZE_CHANGED, %d x %d)",
                        (int)((uintptr_t)param1 & 0xFFFF),
                        (int)(((uintptr_t)param1 >> 16) & 0xFFFF));
            break;
        case kEcVmrRenderDeviceSet:
            TraceFormat(text, sizeof(text), "(EC_VMR_RENDERDEVICE_SET, %s)",
                        RenderDeviceToText(param1));
            break;
        case kEcDvdDomainChange:
            TraceFormat(text, sizeof(text), "(EC_DVD_DOMAIN_CHANGE, %s)",
                        DvdDomainToText((int)param1));
            break;
        case kEcDvdCurrentTime:
            // Here param2 selects the frame rate: nonzero means 30 frames per second, zero 25.
            FormatDvdTime(text, param1, param2);
            break;
        default:
            // Going through uintptr_t keeps the hex at pointer width: on a 32-bit build -1 shows
            // as 0xFFFFFFFF[-1], without sign-extended digits. A long name with two wide 64-bit
            // values can exceed the buffer, and TraceFormat then cuts the text at 99 characters.
            TraceFormat(text, sizeof(text), "(%s, 0x%08llX[%lld], 0x%08llX[%lld])",
                        EventCodeToText(code), (unsigned long long)(uintptr_t)param1,
                        (long long)param1, (unsigned long long)(uintptr_t)param2,
                        (long long)param2);
            break;
    }
    return text;
}
