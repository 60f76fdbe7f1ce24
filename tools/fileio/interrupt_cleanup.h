// Temporary files that an interruption must not leave behind. Files registered here are
// removed on SIGINT, SIGTERM and SIGHUP, and the process then ends by that signal; on
// Windows, on a console's Ctrl-C, Ctrl-Break or close, and the process then ends with
// STATUS_CONTROL_C_EXIT.
#pragma once

#include <string>

#ifndef _WIN32
#include <signal.h>
#endif

namespace toolfiles {

// Installs the handlers; a tool calls it first thing. A signal the process was started
// with ignored (nohup) stays ignored.
void RemoveTemporaryFilesOnInterrupt();

// Holds interruptions off (on Windows: keeps the handler waiting) while it lives, so that
// none falls between making a temporary file and registering it, or between renaming it
// and forgetting it.
class InterruptsHeld {
public:
    InterruptsHeld();
    ~InterruptsHeld();
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;

private:
#ifndef _WIN32
    sigset_t saved_;  // the signal mask to put back
#endif
};

// Registers a file to remove on an interruption; call with interruptions held. Answers
// a handle for ForgetTemporaryFile, or -1 when there is no room (the file then stays
// behind an interruption, as before).
int RegisterTemporaryFile(const std::string& path);
// The file is no longer to be removed; -1 is ignored. Call with interruptions held.
void ForgetTemporaryFile(int handle);

}  // namespace toolfiles
