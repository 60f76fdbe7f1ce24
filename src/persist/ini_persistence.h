// CNXIniFilePersistence: settings as the keys of one section of an INI file, typed
// values as their text form. The first Write of a back end replaces the whole section.
// Nothing written can make a line of its own: a key holding '=' or a line break or
// beginning with '[', a section holding a line break, and a value holding a line break
// are refused with E_INVALIDARG. A value with a blank or a quote at either end is
// written in double quotes, which the profile functions take away when they read it,
// so that it reads back as written.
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
