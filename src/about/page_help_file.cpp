/*
 * Fills a property page's help fields, going from component name to narrow page name to UTF-16
 * text in task memory.
 */
#include "about/page_help_file.h"

#include "about/help_text.h"

HRESULT SetPageHelpFile(PROPPAGEINFO* info, const char* name) {
    if (!info)
        return E_POINTER;
    info->pszDocString = nullptr;
    info->dwHelpContext = 0;
    info->pszHelpFile = static_cast<LPOLESTR>(CoTaskMemAlloc(kPageHelpFileUnits * sizeof(OLECHAR)));
    if (!info->pszHelpFile)
        return E_OUTOFMEMORY;
    info->pszHelpFile[0] = 0;
    char file[kHelpTextBytes];
    // A failed conversion may leave partial text behind, so the string is emptied again.
    if (name && MakeHelpPageName(name, file, 0, sizeof(file)) == 0 &&
        MultiByteToWideChar(CP_ACP, 0, file, -1, info->pszHelpFile, kPageHelpFileUnits) == 0)
        info->pszHelpFile[0] = 0;
    return S_OK;
}
