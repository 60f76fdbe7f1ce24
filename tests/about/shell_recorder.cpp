/*
 * Replaces the help code's four outside calls with functions that log their arguments and return
 * at once. The constructor empties the log, resets the shell's answer to 42 and installs the
 * table, and the destructor puts the former table back. Plain callbacks get no object pointer, so
 * log and answer are globals shared by all recorders, and nested recorders would clear each
 * other's log.
 */
#include "about/shell_recorder.h"

namespace about_test {

namespace {

std::vector<UiCall> g_calls;
INT_PTR g_shellResult = 42;

// Units from 128 up become '?'. A null pointer gives an empty string, while the narrow recorders
// write "(null)".
std::string Narrow(const wchar_t* text) {
    std::string out;
    for (; text && *text; text++)
        out += static_cast<char>(*text < 128 ? *text : '?');
    return out;
}

HINSTANCE WINAPI RecordShellA(HWND hwnd, LPCSTR verb, LPCSTR file, LPCSTR parameters,
                              LPCSTR directory, INT show) {
    g_calls.push_back({"shell", hwnd, verb ? verb : "(null)", file ? file : "(null)",
                       parameters ? parameters : "(null)", directory ? directory : "(null)", "",
                       static_cast<UINT>(show), 0});
    // ShellExecute returns a status number typed as HINSTANCE, hence the cast.
    return reinterpret_cast<HINSTANCE>(g_shellResult);
}

HINSTANCE WINAPI RecordShellW(HWND hwnd, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters,
                              LPCWSTR directory, INT show) {
    g_calls.push_back({"shellW", hwnd, Narrow(verb), Narrow(file), Narrow(parameters),
                       Narrow(directory), "", static_cast<UINT>(show), 0});
    return reinterpret_cast<HINSTANCE>(g_shellResult);
}

HWND WINAPI RecordHtmlHelp(HWND caller, LPCSTR file, UINT command, DWORD_PTR data) {
    g_calls.push_back({"htmlhelp", caller, "", file ? file : "(null)", "", "", "", command, data});
    return nullptr;
}

int WINAPI RecordMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    g_calls.push_back({"messagebox", owner, "", text ? text : "(null)", "", "",
                       caption ? caption : "(null)", type, 0});
    return IDOK;
}

}  // namespace

ShellRecorder::ShellRecorder() {
    g_calls.clear();
    g_shellResult = 42;
    m_previous = SetHelpShellCalls({RecordShellA, RecordShellW, RecordHtmlHelp, RecordMessageBox});
}

ShellRecorder::~ShellRecorder() {
    SetHelpShellCalls(m_previous);
}

void ShellRecorder::SetShellResult(INT_PTR result) {
    g_shellResult = result;
}

// This refers to the live log, so later calls and Clear change what the caller sees.
const std::vector<UiCall>& ShellRecorder::Calls() const {
    return g_calls;
}

void ShellRecorder::Clear() {
    g_calls.clear();
}

}  // namespace about_test
