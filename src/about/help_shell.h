// The user-interface calls of the help lookup and the About page: the shell, HTML Help
// and message boxes. They go through one replaceable table, so that a test can answer
// them without opening a browser or waiting on a box.
#pragma once

#include <windows.h>

struct HelpShellCalls {
    HINSTANCE(WINAPI* shellExecuteA)(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, INT);
    HINSTANCE(WINAPI* shellExecuteW)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);
    // HtmlHelpA of the HTML Help control.
    HWND(WINAPI* htmlHelpA)(HWND, LPCSTR, UINT, DWORD_PTR);
    int(WINAPI* messageBoxA)(HWND, LPCSTR, LPCSTR, UINT);
};

// The calls in use; the real ones unless a test replaced them.
const HelpShellCalls& GetHelpShellCalls();
// Puts calls in place of the ones in use and answers those it replaced. A NULL member
// stands for the real call.
HelpShellCalls SetHelpShellCalls(const HelpShellCalls& calls);

// ShellExecuteA / ShellExecuteW with the same arguments; the shell's result unchanged.
HINSTANCE ShellOpenA(HWND hwnd, const char* verb, const char* file, const char* parameters,
                     const char* directory, int show);
HINSTANCE ShellOpenW(HWND hwnd, const wchar_t* verb, const wchar_t* file, const wchar_t* parameters,
                     const wchar_t* directory, int show);

// Opens a help page with the shell ("open", SW_SHOW). -1 when path is NULL or shorter
// than 4 characters; else 0, whatever the shell answers.
int OpenHelpDocument(const char* path);
// Shows a compiled help topic ("file.chm::/topic.htm") with HTML Help over the desktop
// window. -1 when path is NULL or shorter than 4 characters; else 0, whatever HTML Help
// answers.
int ShowHtmlHelpTopic(const char* path);
// MessageBoxA through the table.
int ShowHelpMessage(HWND owner, const char* text, const char* caption, UINT type);
