// Holders for a Win32 file handle and a registry key, closed when they go.
#pragma once

#include <windows.h>

class VtFileHandle {
public:
    VtFileHandle() = default;
    explicit VtFileHandle(HANDLE h) : m_h(h) {}
    VtFileHandle(const VtFileHandle&) = delete;
    VtFileHandle& operator=(const VtFileHandle&) = delete;
    ~VtFileHandle() { Close(); }

    void Close() {
        if (IsValid())
            CloseHandle(m_h);
        m_h = INVALID_HANDLE_VALUE;
    }
    void Reset(HANDLE h) {
        Close();
        m_h = h;
    }
    bool IsValid() const { return m_h != INVALID_HANDLE_VALUE && m_h != nullptr; }
    HANDLE Get() const { return m_h; }

private:
    HANDLE m_h = INVALID_HANDLE_VALUE;
};

class VtRegKey {
public:
    VtRegKey() = default;
    VtRegKey(const VtRegKey&) = delete;
    VtRegKey& operator=(const VtRegKey&) = delete;
    ~VtRegKey() { Close(); }

    void Close() {
        if (m_h)
            RegCloseKey(m_h);
        m_h = nullptr;
    }
    HKEY* Out() {
        Close();
        return &m_h;
    }
    HKEY Get() const { return m_h; }
    // Hands the open key to the caller, who closes it.
    HKEY Detach() {
        HKEY h = m_h;
        m_h = nullptr;
        return h;
    }

private:
    HKEY m_h = nullptr;
};
