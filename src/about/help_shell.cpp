/*
 * Routes shell, HTML Help and message box calls through the table g_calls, which starts as a copy
 * of the real functions. The wrappers read the table at each call, so a replacement takes effect
 * at once for later calls. The two opening functions check only the path's length and drop the
 * answer of the call they make.
 */
#include "about/help_shell.h"

#include <htmlhelp.h>
#include <shellapi.h>

#include <cstring>

namespace {

using HtmlHelpAFn = HWND(WINAPI*)(HWND, LPCSTR, UINT, DWORD_PTR);

// The HTML Help control is loaded when it is first needed and stays loaded: a help
// window it opened lives on after the call.
HWND WINAPI LoadedHtmlHelpA(HWND caller, LPCSTR file, UINT command, DWORD_PTR data) {
    // The initializer runs once, on the first call. A failed load is remembered as well: later
    // calls then answer NULL without trying again.
    static HtmlHelpAFn htmlHelp = [] {
        HMODULE control = LoadLibraryA("hhctrl.ocx");
        return control ? reinterpret_cast<HtmlHelpAFn>(
                             reinterpret_cast<void*>(GetProcAddress(control, "HtmlHelpA")))
                       : nullptr;
    }();
    return htmlHelp ? htmlHelp(caller, file, command, data) : nullptr;
}

// Stays unchanged, so that SetHelpShellCalls can fall back on it member by member.
const HelpShellCalls kRealCalls = {ShellExecuteA, ShellExecuteW, LoadedHtmlHelpA, MessageBoxA};
HelpShellCalls g_calls = kRealCalls;

bool LongEnough(const char* path) {
    return path && std::strlen(path) >= 4;
}

}  // namespace

const HelpShellCalls& GetHelpShellCalls() {
    return g_calls;
}

// The previous table is copied before anything is overwritten, so passing the result back in
// restores the earlier state. A table with only messageBoxA filled in replaces the box and puts
// the other three back to the real calls, not to those in use before.
HelpShellCalls SetHelpShellCalls(const HelpShellCalls& calls) {
    HelpShellCalls previous = g_calls;
    g_calls.shellExecuteA = calls.shellExecuteA ? calls.shellExecuteA : kRealCalls.shellExecuteA;
    g_calls.shellExecuteW = calls.shellExecuteW ? calls.shellExecuteW : kRealCalls.shellExecuteW;
    g_calls.htmlHelpA = calls.htmlHelpA ? calls.htmlHelpA : kRealCalls.htmlHelpA;
    g_calls.messageBoxA = calls.messageBoxA ? calls.messageBoxA : kRealCalls.messageBoxA;
    return previous;
}

HINSTANCE ShellOpenA(HWND hwnd, const char* verb, const char* file, const char* parameters,
                     const char* directory, int show) {
    return g_calls.shellExecuteA(hwnd, verb, file, parameters, directory, show);
}

HINSTANCE ShellOpenW(HWND hwnd, const wchar_t* verb, const wchar_t* file, const wchar_t* parameters,
                     const wchar_t* directory, int show) {
    return g_calls.shellExecuteW(hwnd, verb, file, parameters, directory, show);
}

int OpenHelpDocument(const char* path) {
    if (!LongEnough(path))
        return -1;
    ShellOpenA(nullptr, "open", path, "", "", SW_SHOW);
    return 0;
}

int ShowHtmlHelpTopic(const char* path) {
    if (!LongEnough(path))
        return -1;
    g_calls.htmlHelpA(GetDesktopWindow(), path, HH_DISPLAY_TOPIC, 0);
    return 0;
}

int ShowHelpMessage(HWND owner, const char* text, const char* caption, UINT type) {
    return g_calls.messageBoxA(owner, text, caption, type);
}
