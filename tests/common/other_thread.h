// Test-only: runs a function on a thread of its own and waits for it to end. The
// Windows build has no std::thread (its compilers use the win32 thread model), so
// there the thread is a plain Win32 one.
#pragma once

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#else
#include <thread>
#endif

namespace vt_test {

#ifdef _WIN32
template <typename Fn>
DWORD WINAPI RunCallable(void* fn) {
    (*static_cast<Fn*>(fn))();
    return 0;
}
#endif

// fn is a callable that takes no argument; a thread that cannot be started ends the test
// program.
template <typename Fn>
void RunOnAnotherThread(Fn fn) {
#ifdef _WIN32
    HANDLE thread = CreateThread(nullptr, 0, RunCallable<Fn>, &fn, 0, nullptr);
    if (!thread)
        std::abort();
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
#else
    std::thread(fn).join();
#endif
}

}  // namespace vt_test
