// A filter's registration record in the legacy DirectShow filter category, through the
// system's filter mapper: what the module's registration writes for each of its filters
// and what a filter's IAMovieSetup writes for itself.
#pragma once

#include <windows.h>
#include <strmif.h>

#include "atl/com_ptr.h"
#include "baseclasses/setup_records.h"

// The system's filter mapper, with COM brought up on this thread while the session
// lives; COM already up in the other model serves as it is.
class CFilterMapperSession {
public:
    CFilterMapperSession();
    ~CFilterMapperSession();
    CFilterMapperSession(const CFilterMapperSession&) = delete;
    CFilterMapperSession& operator=(const CFilterMapperSession&) = delete;

    // S_OK when the mapper is there, else why it is not.
    HRESULT Result() const { return m_result; }
    // Adds (TRUE) or removes (FALSE) the filter's record; removing a record that is not
    // there succeeds. Only after Result() gave S_OK.
    HRESULT Set(const AMOVIESETUP_FILTER& filter, BOOL bRegister);

private:
    HRESULT m_com;
    HRESULT m_result = S_OK;
    VtComPtr<IFilterMapper2> m_mapper;
};

// One filter's record in a session of its own; E_POINTER for no record.
HRESULT AMovieSetupRegisterFilterRecord(const AMOVIESETUP_FILTER* filter, BOOL bRegister);
