// VtComPtr: owns one reference to a COM interface and releases it when it goes.
#pragma once

#include <windows.h>
#include <unknwn.h>

template <class T>
class VtComPtr {
public:
    VtComPtr() = default;
    // Takes a new reference of its own to `p`.
    explicit VtComPtr(T* p) : m_p(p) {
        if (m_p) {
            m_p->AddRef();
        }
    }
    VtComPtr(const VtComPtr& other) : VtComPtr(other.m_p) {}
    VtComPtr& operator=(const VtComPtr& other) {
        Reset(other.m_p);
        return *this;
    }
    ~VtComPtr() { Reset(); }

    // Releases what it holds and takes a new reference to `p`.
    void Reset(T* p = nullptr) {
        if (p) {
            p->AddRef();
        }
        T* old = m_p;
        m_p = p;
        if (old) {
            old->Release();
        }
    }
    // Takes over a reference the caller already owns.
    void Attach(T* p) {
        Reset();
        m_p = p;
    }
    T* Detach() {
        T* p = m_p;
        m_p = nullptr;
        return p;
    }
    // Where an out parameter writes a reference this holder then owns.
    T** Out() {
        Reset();
        return &m_p;
    }
    void** OutVoid() { return reinterpret_cast<void**>(Out()); }

    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    T* m_p = nullptr;
};
