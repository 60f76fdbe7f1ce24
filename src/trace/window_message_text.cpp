// Window messages as text: the table's name, or the registered name of a message
// that RegisterWindowMessage made.
#include "trace/message_names.h"
#include "trace/trace_format.h"

namespace {

constexpr UINT kFirstRegisteredMessage = 0xC000;
constexpr UINT kLastRegisteredMessage = 0xFFFF;
constexpr int kRegisteredNameChars = 260;  // 259 characters and the NUL
constexpr int kMessageTextSize = 290;      // "Reg(0x0000C000)=" and the name
char g_szMessageText[kMessageTextSize];

}  // namespace

const char* WindowMessageToText(UINT message) {
    const CodeName* row = FindCodeName(message, kWindowMessageNames, kWindowMessageNameCount);
    if (row)
        return row->text;
    if (message >= kFirstRegisteredMessage && message <= kLastRegisteredMessage) {
        char name[kRegisteredNameChars];
        name[0] = 0;
        int length = GetClipboardFormatNameA(message, name, kRegisteredNameChars);
        if (length <= 0)
            name[0] = 0;
        name[kRegisteredNameChars - 1] = 0;
        TraceFormat(g_szMessageText, kMessageTextSize, "Reg(0x%08X)=%s", message, name);
    } else {
        TraceFormat(g_szMessageText, kMessageTextSize, "0x%08X", message);
    }
    return g_szMessageText;
}
