/*
 * Builds and removes the surroundings of one help lookup: a registry key, two scratch folders and
 * empty files. The constructor starts from a deleted key and settles the folder names that Expand
 * puts in for {A}, {B} and {M}, so tests can write paths before the real ones are known. What gets
 * created is noted as it is made, and the destructor deletes files before folders, newest first,
 * because only an empty folder can be removed. The key is the same for each fixture, so one must
 * be gone before the next is set up.
 */
#include "about/help_fixture.h"

#include <gtest/gtest.h>

#include "about/help_lookup.h"
#include "common/test_files.h"

namespace about_test {

namespace {

std::string Backslashes(std::string path) {
    for (char& c : path)
        if (c == '/')
            c = '\\';
    while (!path.empty() && path.back() == '\\')
        path.pop_back();
    return path;
}

// Searching resumes after the inserted text, so a replacement that contains the mark is not
// expanded again. The mark must not be empty, as that would match at each position.
void ReplaceAll(std::string* text, const std::string& from, const std::string& to) {
    for (size_t at = text->find(from); at != std::string::npos;
         at = text->find(from, at + to.size()))
        text->replace(at, from.size(), to);
}

}  // namespace

HelpFixture::HelpFixture() {
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kHelpRegistryKey);
    std::string root = Backslashes(vt_test::TempDir()) + "\\about-help";
    m_a = root + "\\first";
    m_b = root + "\\second";
    MakeFolder(root);
    MakeFolder(m_a);
    MakeFolder(m_b);
    char exe[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string path(exe, n);
    m_module = path.substr(0, path.rfind('\\'));
}

HelpFixture::~HelpFixture() {
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kHelpRegistryKey);
    for (auto it = m_files.rbegin(); it != m_files.rend(); ++it)
        DeleteFileA(it->c_str());
    for (auto it = m_folders.rbegin(); it != m_folders.rend(); ++it)
        RemoveDirectoryA(it->c_str());
}

// A folder that already exists fails to be created and is not noted, so the destructor leaves it
// in place.
void HelpFixture::MakeFolder(const std::string& path) {
    if (CreateDirectoryA(path.c_str(), nullptr))
        m_folders.push_back(path);
}

std::string HelpFixture::Expand(const std::string& text) const {
    std::string out = text;
    ReplaceAll(&out, "{A}", m_a);
    ReplaceAll(&out, "{B}", m_b);
    ReplaceAll(&out, "{M}", m_module);
    return out;
}

void HelpFixture::CreateKey() {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, kHelpRegistryKey, 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &key, nullptr));
    RegCloseKey(key);
}

void HelpFixture::SetPathValue(DWORD type, const void* data, DWORD cb) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, kHelpRegistryKey, 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &key, nullptr));
    // Type and length go in exactly as given, which lets a test store text without its NUL.
    LONG set = RegSetValueExA(key, kHelpPathValue, 0, type, static_cast<const BYTE*>(data), cb);
    RegCloseKey(key);
    ASSERT_EQ(ERROR_SUCCESS, set);
}

void HelpFixture::SetPathText(const std::string& list) {
    std::string text = Expand(list);
    SetPathValue(REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1));
}

// The search for separators starts at 3 to skip a drive root: "C:\\t\\Filters\\p.htm" makes
// "C:\\t", then "C:\\t\\Filters". CREATE_NEW refuses an existing file, so none but new ones are
// noted for deletion.
void HelpFixture::AddFile(const std::string& path) {
    std::string full = Expand(path);
    // Every folder below the fixture's own roots that the file needs.
    for (size_t at = full.find('\\', 3); at != std::string::npos; at = full.find('\\', at + 1))
        MakeFolder(full.substr(0, at));
    HANDLE file = CreateFileA(full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file) << full;
    CloseHandle(file);
    m_files.push_back(full);
}

}  // namespace about_test
