// CNXRegReadablePersistence: settings as the values of one registry key, typed values
// and texts as REG_SZ, binary blocks as REG_BINARY. It never deletes a value; reads
// open the key for reading only.
#pragma once

#include "atl/text.h"
#include "persist/persistence.h"

class CNXRegReadablePersistence : public CRefCountImpl<INXPersistence> {
public:
    CNXRegReadablePersistence() = default;
    ~CNXRegReadablePersistence() override;
    // root is not owned; the subkey path is copied.
    HRESULT Init(HKEY root, const char* subkey);

    HRESULT Read(void* data, int size, const char* key, int kind, VARTYPE vt) override;
    HRESULT Write(const void* data, int size, const char* key, int kind, VARTYPE vt) override;

private:
    HKEY m_hRoot = nullptr;
    VtNarrowText m_subkey;
};
