#include "about/registered_filter_name.h"

#include <objbase.h>

#include "trace/clsid_names.h"

namespace about_test {

RegisteredFilterName::RegisteredFilterName(IBaseFilter* filter) {
    CLSID clsid = {};
    filter->GetClassID(&clsid);
    char name[260];
    if (GuidToFriendlyName(&clsid, name, sizeof(name)))
        return;
    wchar_t text[40];
    StringFromGUID2(clsid, text, 40);
    m_key = std::wstring(L"CLSID\\") + text;
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, m_key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) == ERROR_SUCCESS) {
        RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(kFilterName),
                       sizeof(kFilterName));
        RegCloseKey(key);
    }
}

RegisteredFilterName::~RegisteredFilterName() {
    if (!m_key.empty())
        RegDeleteTreeW(HKEY_CLASSES_ROOT, m_key.c_str());
}

}  // namespace about_test
