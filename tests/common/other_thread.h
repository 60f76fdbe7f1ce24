// Test-only: runs a function on a thread of its own and waits for it to end. The
// Windows build has no std::thread (its compilers use the win32 thread model), so
// there the thread is a plain Win32 one.
#pragma once

#include <cstdlib>
#include <functional>
#include <vector>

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

// Starts one thread for each of fns, runs meanwhile() on the calling thread, then waits
// for them all; a thread that cannot be started ends the test program.
inline void RunTogether(const std::vector<std::function<void()>>& fns,
                        const std::function<void()>& meanwhile) {
#ifdef _WIN32
    std::vector<HANDLE> threads;
    for (const std::function<void()>& fn : fns) {
        HANDLE thread = CreateThread(nullptr, 0, RunCallable<const std::function<void()>>,
                                     const_cast<std::function<void()>*>(&fn), 0, nullptr);
        if (!thread)
            std::abort();
        threads.push_back(thread);
    }
    meanwhile();
    for (HANDLE thread : threads) {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
#else
    std::vector<std::thread> threads;
    for (const std::function<void()>& fn : fns)
        threads.emplace_back(fn);
    meanwhile();
    for (std::thread& thread : threads)
        thread.join();
#endif
}

}  // namespace vt_test
