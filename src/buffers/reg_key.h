// RegKey: owns one open registry key and closes it when it goes.
#pragma once

#ifdef _WIN32

#include <windows.h>

class RegKey {
public:
    RegKey() = default;
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;
    ~RegKey() {
        if (m_key)
            RegCloseKey(m_key);
    }
    // Where an opening call writes the key this holder then owns.
    HKEY* Out() { return &m_key; }
    HKEY Get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

#endif
