// HRESULT and Winsock codes as text, for trace lines.
#include "trace/result_names.h"
#include "trace/trace.h"
#include "trace/trace_format.h"

namespace {

constexpr int kCodeTextSize = 100;
// Per thread: a caller reads its text while other threads name other codes.
thread_local char t_szCodeText[kCodeTextSize];
thread_local char t_szWinsockText[kCodeTextSize];

// Win32 errors 10000 to 11999 as HRESULTs: the Windows Sockets range.
constexpr DWORD kWinsockFirst = 0x80072710U;
constexpr DWORD kWinsockLast = 0x80072EDFU;
constexpr DWORD kRasterFirst = 0x8005F000U;
constexpr DWORD kRasterLast = 0x8005FFFFU;

// The text goes into a buffer apart from t_szCodeText, so naming an unknown socket error leaves an
// earlier HRESULT text intact.
const char* UnknownWinsockText(int error) {
    TraceFormat(t_szWinsockText, kCodeTextSize, "Unknown Winsock error (%d=0x%08X)", error,
                static_cast<unsigned>(error));
    return t_szWinsockText;
}

}  // namespace

const char* WinsockErrorToText(int error) {
    const CodeName* row =
        FindCodeName(static_cast<DWORD>(error) & 0xFFFF, kWinsockNames, kWinsockNameCount);
    return row ? row->text : UnknownWinsockText(error);
}

const char* HResultToText(HRESULT hr) {
    DWORD code = static_cast<DWORD>(hr);
    // Tested ahead of the HRESULT table, so this range is named from the Winsock table alone:
    // 0x8007274C gives 0x274C, which is 10060.
    if (code >= kWinsockFirst && code <= kWinsockLast) {
        const CodeName* row = FindCodeName(code & 0xFFFF, kWinsockNames, kWinsockNameCount);
        return row ? row->text : UnknownWinsockText(static_cast<int>(code & 0xFFFF));
    }
    if (code >= kRasterFirst && code <= kRasterLast) {
        // The offset into the range is the error number with its sign turned: 0x8005F005 gives -5
        // and 0x8005FFFF gives -4095.
        int number = -static_cast<int>(code - kRasterFirst);
        TraceFormat(t_szCodeText, kCodeTextSize, "Nimbrox Raster Error (%d)", number);
        return t_szCodeText;
    }
    const CodeName* row = FindCodeName(code, kHResultNames, kHResultNameCount);
    if (row)
        return row->text;
    TraceFormat(t_szCodeText, kCodeTextSize, "0x%08X", static_cast<unsigned>(code));
    return t_szCodeText;
}

const char* HResultToTraceText(HRESULT hr) {
    // Skips the lookup when nothing would be traced; the empty string still suits %s.
    if (!(TraceFlags & TRACE_ENABLED))
        return "";
    return HResultToText(hr);
}
