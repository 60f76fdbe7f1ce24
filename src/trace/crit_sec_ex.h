// CCritSecEx: a recursive lock that knows its owning thread, so that TryLock can give
// up at once while another thread holds it. Part of the shared writer's layout.
#pragma once

#include "platform/vt_platform.h"

#ifdef _WIN32

class CCritSecEx {
public:
    CCritSecEx();
    ~CCritSecEx();
    CCritSecEx(const CCritSecEx&) = delete;
    CCritSecEx& operator=(const CCritSecEx&) = delete;

    void Lock();
    // Fails at once, without touching the section, while another thread owns it.
    BOOL TryLock();
    void Unlock();

    CRITICAL_SECTION m_cs;
    DWORD m_dwOwner;
    int m_nCount;
    DWORD m_dwReserved[2];  // kept in the layout that every module shares
};

// Holds a CCritSecEx from construction to the end of the scope.
class CCritSecExLock {
public:
    explicit CCritSecExLock(CCritSecEx* lock) : m_pLock(lock) { m_pLock->Lock(); }
    ~CCritSecExLock() { m_pLock->Unlock(); }
    CCritSecExLock(const CCritSecExLock&) = delete;
    CCritSecExLock& operator=(const CCritSecExLock&) = delete;

private:
    CCritSecEx* m_pLock;
};

#endif
