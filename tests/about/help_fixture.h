// The help lookup's surroundings for a test: the help registry key in the prefix's
// registry, scratch folders for the listed help directories, and files beside the test
// executable (the module's own folder). Everything it made goes when it goes.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace about_test {

class HelpFixture {
public:
    HelpFixture();
    ~HelpFixture();
    HelpFixture(const HelpFixture&) = delete;
    HelpFixture& operator=(const HelpFixture&) = delete;

    // Two scratch folders (backslashes, no final one), and the executable's folder.
    const std::string& FolderA() const { return m_a; }
    const std::string& FolderB() const { return m_b; }
    const std::string& ModuleFolder() const { return m_module; }
    // {A}, {B} and {M} in text replaced by those folders.
    std::string Expand(const std::string& text) const;

    // The help key with no "Path" value.
    void CreateKey();
    // The help key with "Path" of this type and these exact bytes.
    void SetPathValue(DWORD type, const void* data, DWORD cb);
    // "Path" as REG_SZ text with its NUL, after Expand.
    void SetPathText(const std::string& list);
    // An empty file at Expand(path), with the folders it needs.
    void AddFile(const std::string& path);

private:
    std::string m_a;
    std::string m_b;
    std::string m_module;
    std::vector<std::string> m_files;
    std::vector<std::string> m_folders;  // made by us, removed in reverse order
    void MakeFolder(const std::string& path);
};

}  // namespace about_test
