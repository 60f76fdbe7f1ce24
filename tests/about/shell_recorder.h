// Stands in for the shell, HTML Help and message boxes while it lives, and records each
// call with its arguments, so that no test opens a browser or waits on a box.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "about/help_shell.h"

namespace about_test {

struct UiCall {
    std::string opener;  // "shell", "shellW", "htmlhelp" or "messagebox"
    HWND hwnd;
    std::string verb;    // shell
    std::string target;  // shell: the file; htmlhelp: the path; messagebox: the text
    std::string parameters;
    std::string directory;
    std::string caption;  // messagebox
    UINT number;          // shell: show; htmlhelp: command; messagebox: type
    DWORD_PTR data;       // htmlhelp
};

class ShellRecorder {
public:
    ShellRecorder();
    ~ShellRecorder();
    ShellRecorder(const ShellRecorder&) = delete;
    ShellRecorder& operator=(const ShellRecorder&) = delete;

    // What the shell answers (above 32 is success).
    void SetShellResult(INT_PTR result);
    const std::vector<UiCall>& Calls() const;
    void Clear();

private:
    HelpShellCalls m_previous;
};

}  // namespace about_test
