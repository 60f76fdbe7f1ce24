// CNXIniFilePersistence: settings as the keys of one section of an INI file, typed
// values as their text form. The first Write of a back end replaces the whole section.
#pragma once

#include "atl/text.h"
#include "persist/persistence.h"

class CNXIniFilePersistence : public CRefCountImpl<INXPersistence> {
public:
    CNXIniFilePersistence() = default;
    ~CNXIniFilePersistence() override;
    // Copies both names; E_OUTOFMEMORY when it cannot, E_INVALIDARG for a NULL one.
    HRESULT Init(const char* file, const char* section);

    HRESULT Read(void* data, int size, const char* key, int kind, VARTYPE vt) override;
    HRESULT Write(const void* data, int size, const char* key, int kind, VARTYPE vt) override;

    // FALSE once a Write has reached the file.
    BOOL IsFirstWrite() const { return m_bFirstWrite; }

private:
    VtNarrowText m_file;
    VtNarrowText m_section;
    BOOL m_bFirstWrite = TRUE;
};
