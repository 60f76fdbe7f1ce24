// The registration records a module keeps for each filter it registers: the filter's
// CLSID, name and merit and its pins with their media types, in the layout that
// IFilterMapper2::RegisterFilter takes for a version 1 REGFILTER2.
#pragma once

#include <windows.h>
#include <strmif.h>

typedef REGPINTYPES AMOVIESETUP_MEDIATYPE;
typedef REGFILTERPINS AMOVIESETUP_PIN;

struct AMOVIESETUP_FILTER {
    const CLSID* clsID;
    const WCHAR* strName;
    DWORD dwMerit;
    UINT nPins;
    const AMOVIESETUP_PIN* lpPin;
};
