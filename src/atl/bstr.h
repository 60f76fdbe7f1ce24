// VtBstr: owns one BSTR and frees it with SysFreeString when it goes.
#pragma once

#include <windows.h>
#include <oleauto.h>

class VtBstr {
public:
    VtBstr() = default;
    VtBstr(const VtBstr&) = delete;
    VtBstr& operator=(const VtBstr&) = delete;
    ~VtBstr() { Reset(); }

    // Frees what it holds and takes over s.
    void Reset(BSTR s = nullptr) {
        if (m_s != s) {
            SysFreeString(m_s);
            m_s = s;
        }
    }
    BSTR Detach() {
        BSTR s = m_s;
        m_s = nullptr;
        return s;
    }
    // Where an out parameter writes a BSTR that this holder then owns.
    BSTR* Out() {
        Reset();
        return &m_s;
    }

    // A copy of cch units of s (cch < 0: up to its NUL; s NULL: the empty text).
    HRESULT AssignWide(const WCHAR* s, int cch = -1);
    // Narrow text converted in codePage; NULL gives the empty text.
    HRESULT AssignNarrow(const char* s, UINT codePage);

    BSTR Get() const { return m_s; }
    UINT Length() const { return SysStringLen(m_s); }
    bool IsEmpty() const { return Length() == 0; }

private:
    BSTR m_s = nullptr;
};
