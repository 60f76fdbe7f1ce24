// The contracts of the settings persistence library. An object with settings implements
// INXSerializable; one persistence operation wraps a back end (INXPersistence) for the
// chosen storage in a CNXArchive and calls Serialize, which moves each setting with one
// Read or Write naming it by a key and describing it by a ValueKind and a VARTYPE.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include "persist/value_kind.h"

class CNXArchive;

class INXSerializable {
public:
    // Save mode writes the object's settings, load mode reads them, one Write or Read
    // each; a load reads them in the order the save wrote them.
    virtual HRESULT Serialize(CNXArchive* archive) = 0;

protected:
    ~INXSerializable() = default;
};

class IRefCount {
public:
    virtual long AddRef() = 0;
    virtual long Release() = 0;

protected:
    ~IRefCount() = default;
};

class INXPersistence : public IRefCount {
public:
    virtual HRESULT Read(void* data, int size, const char* key, int kind, VARTYPE vt) = 0;
    virtual HRESULT Write(const void* data, int size, const char* key, int kind, VARTYPE vt) = 0;

protected:
    ~INXPersistence() = default;
};

// The base of every back end: an interlocked count, 0 after construction; the release
// that brings it to 0 deletes the object.
template <class T>
class CRefCountImpl : public T {
public:
    CRefCountImpl() = default;
    CRefCountImpl(const CRefCountImpl&) = delete;
    CRefCountImpl& operator=(const CRefCountImpl&) = delete;

    long AddRef() override { return InterlockedIncrement(&m_cRef); }
    long Release() override {
        const long n = InterlockedDecrement(&m_cRef);
        if (n == 0)
            delete this;
        return n;
    }
    virtual ~CRefCountImpl() = default;

protected:
    LONG m_cRef = 0;
};

// One persistence operation's archive: the version byte, the direction and a counted
// reference to the back end.
class CNXArchive {
public:
    CNXArchive(INXPersistence* backend, int mode, BYTE* version);
    virtual ~CNXArchive();
    CNXArchive(const CNXArchive&) = delete;
    CNXArchive& operator=(const CNXArchive&) = delete;

    int GetMode() const { return m_nMode; }
    bool IsLoading() const { return m_nMode == kArchiveLoad; }
    BYTE GetVersion() const { return m_bVersion; }
    INXPersistence* GetPersistence() const { return m_pPersistence; }

private:
    BYTE m_bVersion;
    int m_nMode;
    INXPersistence* m_pPersistence;
};

// Carries a failing HRESULT from a step of a persistence operation to the operation,
// which catches it and returns the HRESULT. Thrown by value, caught by reference.
class CNXHRFailedException {
public:
    explicit CNXHRFailedException(HRESULT hr) : m_hr(hr) {}
    CNXHRFailedException(const CNXHRFailedException& other) : m_hr(other.m_hr) {}
    virtual ~CNXHRFailedException();

    HRESULT m_hr;
};

// Throws CNXHRFailedException for a failure; answers a success unchanged.
HRESULT ThrowIfFailed(HRESULT hr);
