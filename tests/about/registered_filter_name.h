// The filter's class name as the registry has it, which the About page shows: registered
// for the test when the DLL is not registered in the prefix, and taken away again.
#pragma once

#include <windows.h>
#include <strmif.h>

#include <string>

namespace about_test {

constexpr char kFilterName[] = "Vorn H265 Transcoder";

class RegisteredFilterName {
public:
    explicit RegisteredFilterName(IBaseFilter* filter);
    ~RegisteredFilterName();
    RegisteredFilterName(const RegisteredFilterName&) = delete;
    RegisteredFilterName& operator=(const RegisteredFilterName&) = delete;

private:
    std::wstring m_key;
};

}  // namespace about_test
