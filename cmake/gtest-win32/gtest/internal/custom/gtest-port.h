// GoogleTest's port hook for the Windows build. The win32 thread model of the mingw
// compilers has no std::mutex or std::condition_variable, which GoogleTest's own
// Notification (a start signal for threads of its own tests) is made of; every other
// lock of GoogleTest on Windows is a CRITICAL_SECTION. So the Notification comes from
// here, made of a Win32 event, and GoogleTest stays thread-safe.
#ifndef VT_GTEST_WIN32_CUSTOM_GTEST_PORT_H
#define VT_GTEST_WIN32_CUSTOM_GTEST_PORT_H

#if defined(_WIN32) && !defined(_GLIBCXX_HAS_GTHREADS)

#include <windows.h>

#include <cstdlib>

#define GTEST_HAS_NOTIFICATION_ 1

namespace testing {
namespace internal {

class Notification {
public:
    Notification() : m_hEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        if (!m_hEvent)
            std::abort();
    }
    ~Notification() { CloseHandle(m_hEvent); }
    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;

    void Notify() { SetEvent(m_hEvent); }
    void WaitForNotification() { WaitForSingleObject(m_hEvent, INFINITE); }

private:
    HANDLE m_hEvent;
};

}  // namespace internal
}  // namespace testing

#endif

#endif
