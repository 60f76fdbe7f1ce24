#include "fileio/interrupt_cleanup.h"

#include <csignal>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#include <unistd.h>
#endif

namespace toolfiles {
namespace {

// A tool writes one output at a time; a few more slots cost nothing.
constexpr int kSlots = 4;
constexpr size_t kPathBytes = 4096;

// Read by the handler, which may run at any moment: a slot's path is complete before
// `armed` says so.
struct Slot {
    volatile std::sig_atomic_t armed;
    char path[kPathBytes];
};
Slot g_slots[kSlots];

#ifdef _WIN32
SRWLOCK g_lock = SRWLOCK_INIT;

void RemoveRegistered() {
    for (Slot& slot : g_slots) {
        if (slot.armed) {
            // The file is open with FILE_SHARE_DELETE: it goes when the process ends.
            DeleteFileA(slot.path);
            slot.armed = 0;
        }
    }
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    AcquireSRWLockExclusive(&g_lock);
    RemoveRegistered();
    // Ended here with the status that Windows gives a process ended by Ctrl-C, whatever
    // the next handler would do (under Wine it ends the process with 0).
    ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}
#else
const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

void BlockableSignals(sigset_t* set) {
    sigemptyset(set);
    for (int sig : kSignals)
        sigaddset(set, sig);
}

extern "C" void OnSignal(int sig) {
    for (Slot& slot : g_slots) {
        if (slot.armed) {
            unlink(slot.path);
            slot.armed = 0;
        }
    }
    // SA_RESETHAND has put the default action back: the signal, raised again, ends the
    // process as soon as this handler returns.
    raise(sig);
}
#endif

}  // namespace

void RemoveTemporaryFilesOnInterrupt() {
#ifdef _WIN32
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
#else
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = OnSignal;
    BlockableSignals(&action.sa_mask);  // one handler at a time
    action.sa_flags = SA_RESETHAND;
    for (int sig : kSignals) {
        struct sigaction old;
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)
            sigaction(sig, &action, nullptr);
    }
#endif
}

InterruptsHeld::InterruptsHeld() {
#ifdef _WIN32
    AcquireSRWLockExclusive(&g_lock);
#else
    sigset_t set;
    BlockableSignals(&set);
    pthread_sigmask(SIG_BLOCK, &set, &saved_);
#endif
}

InterruptsHeld::~InterruptsHeld() {
#ifdef _WIN32
    ReleaseSRWLockExclusive(&g_lock);
#else
    pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
#endif
}

int RegisterTemporaryFile(const std::string& path) {
    if (path.size() >= kPathBytes)
        return -1;
    for (int i = 0; i < kSlots; ++i) {
        Slot& slot = g_slots[i];
        if (!slot.armed) {
            std::memcpy(slot.path, path.c_str(), path.size() + 1);
            slot.armed = 1;
            return i;
        }
    }
    return -1;
}

void ForgetTemporaryFile(int handle) {
    if (handle >= 0 && handle < kSlots)
        g_slots[handle].armed = 0;
}

}  // namespace toolfiles
