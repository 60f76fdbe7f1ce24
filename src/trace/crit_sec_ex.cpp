/*
 * Adds an owner id and a depth count to a critical section; the lock calls change both only while
 * holding it.
 */
#include "trace/crit_sec_ex.h"

CCritSecEx::CCritSecEx() : m_dwOwner(0), m_nCount(0), m_dwReserved{0, 0} {
    InitializeCriticalSection(&m_cs);
}

CCritSecEx::~CCritSecEx() {
    DeleteCriticalSection(&m_cs);
}

void CCritSecEx::Lock() {
    DWORD self = GetCurrentThreadId();
    EnterCriticalSection(&m_cs);
    if (m_nCount++ == 0)
        m_dwOwner = self;
}

BOOL CCritSecEx::TryLock() {
    DWORD self = GetCurrentThreadId();
    DWORD owner = m_dwOwner;
    if (owner != 0 && owner != self)
        return FALSE;
    if (!TryEnterCriticalSection(&m_cs))
        return FALSE;
    if (m_nCount++ == 0)
        m_dwOwner = self;
    return TRUE;
}

void CCritSecEx::Unlock() {
    // The owner is cleared before the section is left; afterwards it could wipe the id the next
    // holder has stored.
    if (--m_nCount == 0)
        m_dwOwner = 0;
    LeaveCriticalSection(&m_cs);
}
