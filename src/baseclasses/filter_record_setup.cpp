#include "baseclasses/filter_record_setup.h"

#include <objbase.h>
#include <uuids.h>

namespace {

// REGFILTER2's layout with cPins and rgPins.
constexpr DWORD kRegFilterVersion = 1;

HRESULT RegisterFilterRecord(IFilterMapper2* mapper, const AMOVIESETUP_FILTER& filter) {
    REGFILTER2 rf2 = {};
    rf2.dwVersion = kRegFilterVersion;
    rf2.dwMerit = filter.dwMerit;
    rf2.cPins = filter.nPins;
    rf2.rgPins = filter.lpPin;
    return mapper->RegisterFilter(*filter.clsID, filter.strName, nullptr,
                                  &CLSID_LegacyAmFilterCategory, nullptr, &rf2);
}

HRESULT UnregisterFilterRecord(IFilterMapper2* mapper, const AMOVIESETUP_FILTER& filter) {
    HRESULT hr = mapper->UnregisterFilter(&CLSID_LegacyAmFilterCategory, nullptr, *filter.clsID);
    // Already gone: nothing to remove.
    if (hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND))
        return S_OK;
    return hr;
}

}  // namespace

CFilterMapperSession::CFilterMapperSession()
    : m_com(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {
    if (FAILED(m_com) && m_com != RPC_E_CHANGED_MODE) {
        m_result = m_com;
        return;
    }
    m_result = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IFilterMapper2, m_mapper.OutVoid());
}

CFilterMapperSession::~CFilterMapperSession() {
    m_mapper.Reset();
    CoFreeUnusedLibraries();
    if (SUCCEEDED(m_com))
        CoUninitialize();
}

HRESULT CFilterMapperSession::Set(const AMOVIESETUP_FILTER& filter, BOOL bRegister) {
    if (!m_mapper)
        return FAILED(m_result) ? m_result : E_UNEXPECTED;
    return bRegister ? RegisterFilterRecord(m_mapper.Get(), filter)
                     : UnregisterFilterRecord(m_mapper.Get(), filter);
}

HRESULT AMovieSetupRegisterFilterRecord(const AMOVIESETUP_FILTER* filter, BOOL bRegister) {
    if (filter == nullptr)
        return E_POINTER;
    CFilterMapperSession session;
    return FAILED(session.Result()) ? session.Result() : session.Set(*filter, bRegister);
}
